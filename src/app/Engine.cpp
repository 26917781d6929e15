#include "app/Engine.h"

#include <algorithm>
#include <functional>

#include "platform/WorkerThread.h"
#include "protocols/Parsers.h"

namespace ql {
namespace {

// Writing the session logs is the most that one thread does when traffic is heavy; on a machine of few cores the
// executer writes them alone.
size_t LogWriters() {
    return std::min<size_t>(UsableCores() / 4, 3);
}

}  // namespace

ServiceNames ServiceNamesOf(const CRulesDB& rules) {
    return [&rules](ServiceId id) {
        const ServicePtr service = rules.Services().FindById(id);
        return service ? std::optional(service->name) : std::nullopt;
    };
}

Engine::Engine(const Workspace& workspace, CRegProfile& settings, const Options& options, const CKTAStrCrypt& coder,
               NoticeSink& notices, std::function<void()> onBlockerRequest)
    : data(workspace, settings, options, notices, [this](ServiceId id) { return ServiceNamesOf(rules)(id); }),
      contentEngines(settings),
      rules({settings, options, workspace, coder, data.network, data.clients, data.servers, driver, contentEngines}),
      ruleTexts(rules, data.servers, data.miscTexts),
      blockers(rules, std::move(onBlockerRequest)),
      outbox(settings),
      encryptor(data.logs),
      executer({.tables = {data.clients, data.servers, data.userNames, data.miscTexts, ruleTexts, data.logs},
                .network = data.network,
                .options = options,
                .settings = settings,
                .notices = notices,
                .alerts = data.alerts,
                .blockers = blockers,
                .outbox = outbox,
                .libraries = libraries},
               rules.Actions(), encryptor, std::bind_front(&SessionTrees::AddToDBQueue, &data.trees), LogWriters()),
      virusCheck(options, contentEngines, data.logs, rules.Actions(), executer),
      nameLearner(data.clients, data.servers, nameCache, rules.NetObjects()),
      captureContext{.settings = settings,
                     .options = options,
                     .driver = driver,
                     .rules = rules,
                     .engines = contentEngines,
                     .network = data.network,
                     .clients = data.clients,
                     .servers = data.servers,
                     .userNames = data.userNames,
                     .miscTexts = data.miscTexts,
                     .loginUsers = data.loginUsers,
                     .otherServices = data.otherServices,
                     .recentActivity = data.recentActivity,
                     .trees = data.trees,
                     .logs = data.logs,
                     .actions = executer,
                     .violations = data.violations,
                     .notices = notices,
                     .tcpCounters = tcpCounters},
      blockReports(captureContext),
      parserContext{.settings = settings,
                    .options = options,
                    .events = rules.Events(),
                    .logs = data.logs,
                    .clients = data.clients,
                    .servers = data.servers,
                    .userNames = data.userNames,
                    .miscTexts = data.miscTexts,
                    .actions = executer,
                    .virusCheck = virusCheck,
                    .violations = data.violations,
                    .notices = notices,
                    .blocker = blockReports,
                    .tcpCounters = tcpCounters,
                    .overloadAction = [this] { return rules.GetOverloadAction(); }},
      grabber(captureContext),
      analyzer(captureContext, grabber, [this](ParserId id) {
          return CreateParser(id, {parserContext, nameLearner, {rules, contentEngines, driver}});
      }) {
    data.alerts.SetRuleNameLookup([this](EventId id) { return ruleTexts.GetRuleStrings(id).name; });
    data.violations.SetAlertRaiser(
        [this](const SecViolRecord& violation) { OnLowSecurityViolation(violation, rules, executer); });
    data.trees.StartThreads();
    data.recentActivity.StartThread();
}

Engine::~Engine() {
    // It reaches the rules and the executer, which go before it.
    data.recentActivity.StopThread();
}

void Engine::DrainAlerts() {
    encryptor.Start();
    executer.Start();
    data.recentActivity.Flush();
    virusCheck.Flush();
    executer.Stop();
    encryptor.Stop();
    data.trees.Flush();
    data.mailAddresses.Flush();
}

}  // namespace ql
