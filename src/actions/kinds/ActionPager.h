// Calls a pager through a modem.
#pragma once

#include "actions/ActionType.h"
#include "actions/Alert.h"
#include "outbox/OutBox.h"

namespace ql {

class ActionPager final : public ActionType {
public:
    static constexpr KindInfo kInfo{ActionKind::Pager, "Call a pager", "ActionPager"};
    static constexpr int64_t kOutboxModem = 254;
    static constexpr int64_t kNoParity = 0;
    static constexpr int64_t kEvenParity = 2;
    static constexpr Choice kParities[] = {
        {kNoParity, "8 bits, no parity"}, {1, "7 bits, odd"}, {kEvenParity, "7 bits, even"}};

    ActionPager() : ActionType(kInfo) {}

    void Execute(const Alert& alert) override {
        alert.Services().outbox.AddPager({.tap = *tap,
                                          .accessNumber = *accessNumber,
                                          .password = *password,
                                          .pagerId = *pagerId,
                                          .text = alert.ExpandWrapped(*message),
                                          .modemInit = *modemInit,
                                          .modemDial = *modemDial,
                                          .modemHang = *modemHang,
                                          .port = *port == kOutboxModem ? 0 : static_cast<int>(*port),
                                          .baud = static_cast<int>(*baud),
                                          .framing = Framing(),
                                          .maxBlock = static_cast<size_t>(*maxBlock),
                                          .delay = std::chrono::seconds(*delay),
                                          .terminator = *terminator});
    }

    TextField accessNumber{*this, {.column = "PagerAccessNumber", .label = "Number to dial", .required = true}};
    TextField message{*this, {.column = "PagerMessage", .label = "Message", .placeholders = true}};
    FlagField tap{*this, {.column = "PagerTAP", .label = "Text paging service (TAP)"}};
    TextField pagerId{*this, {.column = "PagerId", .label = "Pager ID", .required = true, .when = {&tap, 1}}};
    TextField password{
        *this, {.column = "PagerAccessPassword", .label = "Password", .type = FieldType::Password, .when = {&tap, 1}}};
    NumberField maxBlock{
        *this,
        {.column = "PagerMaxBlock", .label = "Longest message", .hint = "0: as much as fits", .when = {&tap, 1}}};
    NumberField delay{
        *this, {.column = "PagerDelay", .label = "Seconds before the digits", .maximum = 600, .when = {&tap, 0}}};
    TextField terminator{
        *this, {.column = "PagerTerminateStr", .label = "Keys after the digits", .hint = "#", .when = {&tap, 0}}};
    NumberField port{*this,
                     {.column = "PagerPort",
                      .label = "Serial port",
                      .hint = "1 is /dev/ttyS0; 0 is the outbox's modem",
                      .maximum = kOutboxModem}};
    NumberField baud{*this, {.column = "PagerBaud", .label = "Baud rate", .hint = "0: as the port is set"}};
    NumberField parity{*this, {.column = "PagerParity", .label = "Line", .choices = kParities}};
    TextField modemInit{*this, {.column = "PagerModemInit", .label = "Modem set-up command", .hint = "ATZ"}};
    TextField modemDial{*this, {.column = "PagerModemDial", .label = "Dial command", .hint = "ATDT"}};
    TextField modemHang{*this, {.column = "PagerModemHang", .label = "Hang-up command", .hint = "ATH"}};
    NumberField type{*this, {.column = "PagerType", .label = ""}};
    NumberField dataBits{*this, {.column = "PagerDataBits", .label = ""}};
    NumberField stopBits{*this, {.column = "PagerStopBits", .label = ""}};

private:
    SerialFraming Framing() const {
        if (*parity == kNoParity) return SerialFraming::EightNone;
        return *parity == kEvenParity ? SerialFraming::SevenEven : SerialFraming::SevenOdd;
    }
};

}  // namespace ql
