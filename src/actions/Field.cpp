#include "actions/Field.h"

#include "actions/ActionType.h"
#include "core/Format.h"
#include "platform/Error.h"

namespace ql {
namespace {

FieldInfo WithType(FieldInfo info, FieldType type) {
    info.type = type;
    return info;
}

}  // namespace

Field::Field(ActionType& owner, const FieldInfo& info, FieldValue initial) : m_info(info), m_value(std::move(initial)) {
    owner.m_fields.push_back(this);
}

void Field::SetValue(FieldValue value) {
    if (value.index() != m_value.index()) throw Error(Format("%s cannot hold a value of that type.", m_info.column));
    m_value = std::move(value);
}

bool Field::Applies() const {
    const FieldCondition& when = m_info.when;
    return !m_info.label.empty() && (!when.field || when.field->Value() == FieldValue(when.equals));
}

NumberField::NumberField(ActionType& owner, FieldInfo info, int64_t initial)
    : Field(owner, info.type == FieldType::Bits ? info : WithType(info, FieldType::Number), initial) {}

FlagField::FlagField(ActionType& owner, FieldInfo info, bool initial)
    : Field(owner, WithType(info, FieldType::Flag), int64_t{initial}) {}

ListField::ListField(ActionType& owner, FieldInfo info)
    : Field(owner, WithType(info, FieldType::List), std::vector<std::string>{}) {}

}  // namespace ql
