// One packet on its way through the kinds of its action: its texts, and what a kind can act through.
#pragma once

#include "actions/Placeholders.h"
#include "outbox/FailureTrace.h"

namespace ql {

class Alert : public CPlaceholderExpander {
public:
    Alert(const ActionPacket& packet, const ActionServices& services, FailureTrace& failures)
        : CPlaceholderExpander(packet, services.tables), m_services(services), m_failures(failures) {}

    const ActionServices& Services() const { return m_services; }
    FailureTrace& Failures() const { return m_failures; }

    // Whether the session is one of the outbox's own deliveries. Answering it over the network would raise the next
    // alert, for ever.
    bool IsAboutOwnDelivery() const;

private:
    const ActionServices& m_services;
    FailureTrace& m_failures;
};

}  // namespace ql
