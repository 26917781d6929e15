// A parameter of an action kind. It is declared once, as a member of its kind; the kind's table, loading, saving
// and the editor's form are all derived from these declarations.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ql {

class ActionType;
class Field;

enum class FieldType : uint8_t {
    Line,       // text
    Paragraph,  // text of several lines
    File,       // text: a path
    Folder,     // text: a path
    Password,   // text: sealed in the database, masked on the screen, never traced
    Number,     // number: one of `choices` if there are any, else `minimum` to `maximum`
    Bits,       // number: any combination of `choices`
    Flag,       // number: 0 or 1
    List,       // texts, one database row each
};

struct Choice {
    int64_t value;
    std::string_view label;
};

using FieldValue = std::variant<int64_t, std::string, std::vector<std::string>>;

// The field matters only while another one has this value.
struct FieldCondition {
    const Field* field = nullptr;
    int64_t equals = 0;
};

struct FieldInfo {
    std::string_view column;
    std::string_view label;  // empty: the value is kept but has no effect, so a form leaves it out
    FieldType type = FieldType::Line;
    std::string_view hint = {};
    bool required = false;      // the kind can do nothing while it is empty
    bool placeholders = false;  // $(Name) is expanded in it
    std::span<const Choice> choices = {};
    int64_t minimum = 0;
    int64_t maximum = std::numeric_limits<int32_t>::max();
    FieldCondition when = {};
    std::string_view table = {};  // of a list that has a table of its own
    std::string_view key = {};    // that table's column with the action's id
};

class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const FieldInfo& Info() const { return m_info; }
    const FieldValue& Value() const { return m_value; }
    // Throws Error when the value is not of the alternative that the field's type uses.
    void SetValue(FieldValue value);
    // Whether a form shows the field, given the present values of the others.
    bool Applies() const;

protected:
    Field(ActionType& owner, const FieldInfo& info, FieldValue initial);
    ~Field() = default;

private:
    FieldInfo m_info;
    FieldValue m_value;
};

class TextField final : public Field {
public:
    TextField(ActionType& owner, const FieldInfo& info, std::string initial = {})
        : Field(owner, info, std::move(initial)) {}
    const std::string& operator*() const { return std::get<std::string>(Value()); }
    const std::string* operator->() const { return &**this; }
    void Set(std::string text) { SetValue(std::move(text)); }
};

// Of type Number unless declared as Bits.
class NumberField final : public Field {
public:
    NumberField(ActionType& owner, FieldInfo info, int64_t initial = 0);
    int64_t operator*() const { return std::get<int64_t>(Value()); }
    void Set(int64_t number) { SetValue(number); }
};

class FlagField final : public Field {
public:
    FlagField(ActionType& owner, FieldInfo info, bool initial = false);
    bool operator*() const { return std::get<int64_t>(Value()) != 0; }
    void Set(bool on) { SetValue(int64_t{on}); }
};

class ListField final : public Field {
public:
    ListField(ActionType& owner, FieldInfo info);
    const std::vector<std::string>& operator*() const { return std::get<std::vector<std::string>>(Value()); }
    const std::vector<std::string>* operator->() const { return &**this; }
    void Set(std::vector<std::string> entries) { SetValue(std::move(entries)); }
};

}  // namespace ql
