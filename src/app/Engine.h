// The objects that turn frames into sessions, logs and alerts: built in this order, and taken down in reverse.
#pragma once

#include "actions/ActionExecuter.h"
#include "actions/Encryptor.h"
#include "app/workspace/WorkspaceData.h"
#include "capture/Analyzer.h"
#include "capture/DriverEvents.h"
#include "capture/Grabber.h"
#include "capture/TcpSessionCounters.h"
#include "capture/names/DnsNameCache.h"
#include "capture/names/NameLearner.h"
#include "capture/session/ParserContext.h"
#include "core/DllCaller.h"
#include "driver/CaptureDriver.h"
#include "engines/OemsDll.h"
#include "outbox/OutBox.h"
#include "rules/RuleTexts.h"
#include "rules/RulesDB.h"
#include "rules/content/VirusCheck.h"
#include "rules/define/BlockerQueue.h"

namespace ql {

struct Engine {
    Engine(const Workspace& workspace, CRegProfile& settings, const Options& options, const CKTAStrCrypt& coder,
           NoticeSink& notices, std::function<void()> onBlockerRequest);
    ~Engine();

    /// Waits until every queued alert has passed the virus check, the executer and the export thread and stands in
    /// the trees and lists. The executer and the export thread are stopped afterwards.
    void DrainAlerts();

    WorkspaceData data;
    CaptureDriver driver;
    COemsDll contentEngines;
    CRulesDB rules;
    RuleTexts ruleTexts;
    BlockerQueue blockers;

    CDllCaller libraries;
    COutBox outbox;
    CEncryptor encryptor;
    CActionExecuter executer;
    CVirusCheck virusCheck;

    CDnsNameCache nameCache;
    NameLearner nameLearner;
    TcpSessionCounters tcpCounters;
    const CaptureContext captureContext;
    DriverEvents blockReports;
    ParserContext parserContext;
    CGrabber grabber;
    CAnalyzer analyzer;
};

/// The names of the rules' services, for FormatServiceName.
ServiceNames ServiceNamesOf(const CRulesDB& rules);

}  // namespace ql
