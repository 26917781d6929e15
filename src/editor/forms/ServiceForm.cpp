// The form of a service: its ports, and the parser that reads its sessions.
#include <QCheckBox>
#include <QLineEdit>

#include "editor/forms/RowForm.h"
#include "editor/widgets/Inputs.h"

namespace ql {
namespace {

class ServiceForm final : public RowForm {
public:
    ServiceForm(QWidget* parent, const Editing& editing, const ServiceRow& service)
        : RowForm(parent, editing, "Service", service.id), m_service(service) {
        m_protocol->Add("TCP", IpProtocol::Tcp);
        m_protocol->Add("UDP", IpProtocol::Udp);
        if (service.protocol == IpProtocol::Icmp) m_protocol->Add("ICMP", IpProtocol::Icmp);
        m_protocol->Set(service.protocol);
        ListParsers();
        m_parser->Set(service.parserRowId);
        m_textual->setChecked(service.textual);
        connect(m_protocol, &QComboBox::currentIndexChanged, this, &ServiceForm::ListParsers);

        AddName(&PolicyDraft::services, service);
        m_fields->Add("protocol", "P&rotocol:", m_protocol);
        m_fields->Add(FieldKey::kPorts, "&Ports:", m_ports);
        m_fields->Add(FieldKey::kParser, "Read &as:", m_parser, "Decides which conditions its rules can have.");
        m_fields->Add("textual", {}, m_textual);
        NoteUses(CountedTable::Services, service.id);
    }

private:
    void ListParsers() {
        const auto protocol = m_protocol->Get<IpProtocol>();
        const QSignalBlocker quiet(m_parser);
        m_parser->clear();
        for (const CParserEntry& parser : Draft().parsers) {
            const bool own = protocol == m_service.protocol && parser.id == m_service.parserRowId;
            if (own || IsUdpParser(parser.parserId) == (protocol == IpProtocol::Udp)) {
                m_parser->Add(ParserName(parser.parserId), parser.id);
            }
        }
    }

    EditOutcome Put(PolicyDraft& trial) const override {
        const std::optional<std::vector<PortRange>> ranges = ParsePorts(TrimmedText(*m_ports));
        EditOutcome outcome = PutService(trial, {.id = m_service.id,
                                                 .name = Name(),
                                                 .parserRowId = m_parser->Get<int32_t>(),
                                                 .protocol = m_protocol->Get<IpProtocol>(),
                                                 .ranges = ranges.value_or(std::vector<PortRange>{}),
                                                 .textual = m_textual->isChecked()});
        if (!ranges)
            outcome.problems = {{FieldKey::kPorts, "Ports lie from 1 to 65535; write them like 81, 8001-8009."}};
        return outcome;
    }

    const ServiceRow m_service;
    ChoiceInput* m_protocol = new ChoiceInput;
    QLineEdit* m_ports = LineInput(FormatPorts(m_service.ranges), "81, 8001-8009");
    ChoiceInput* m_parser = new ChoiceInput;
    QCheckBox* m_textual = new QCheckBox("Its content is &text");
};

}  // namespace

EditedId EditService(QWidget* parent, const Editing& editing, const ServiceRow& service) {
    return ServiceForm(parent, editing, service).Run();
}

}  // namespace ql
