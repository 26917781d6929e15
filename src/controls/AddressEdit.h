// A row of small fields that reads as one input: four decimal octets of an IPv4 address, or six hexadecimal bytes
// of a MAC address.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <optional>

#include "platform/Address.h"

namespace ql {

class AddressEdit final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Ipv4, Mac };

    explicit AddressEdit(Kind kind, QWidget* parent = nullptr);

    QLineEdit* Field(int index) const { return m_fields.at(index); }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    /// Every field holds something, and each octet is at most 255.
    bool IsComplete() const;
    /// Octets are read as decimal, whatever leading zeros they have.
    std::optional<Ipv4Address> Ipv4() const;
    std::optional<MacAddress> Mac() const;
    void SetTexts(const QStringList& texts);
    QStringList Texts() const;

signals:
    void Changed();

private:
    QList<QLineEdit*> m_fields;
};

}  // namespace ql
