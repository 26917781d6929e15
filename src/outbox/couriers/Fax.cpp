// Faxes, through the HylaFAX client.
#include "outbox/couriers/Couriers.h"
#include "outbox/couriers/Reach.h"

namespace ql {

void Deliver(const FaxMessage& fax, const Attempt& attempt) {
    if (fax.number.empty()) throw FinalError("the fax has no number");
    // sendfax tells a page's format by its first bytes, so these are never captured ones.
    const std::string page =
        Format("Vantrel Quenderlane-3 Fax Alert\n\nTo: %s\nSubject: %s\n\n%s\n", fax.recipient, fax.subject, fax.text);
    RunCourier({"sendfax", {"-n", "-d", fax.number}, page}, attempt);
}

}  // namespace ql
