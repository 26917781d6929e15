// Stands in for a user's library, the archive client and the audit product. Each call appends a line to the file
// that QL_CALL_LOG names.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "actions/export/AuditInterface.h"

namespace {

void Note(const std::string& line) {
    if (const char* path = std::getenv("QL_CALL_LOG")) std::ofstream(path, std::ios::app) << line << '\n';
}

int Record(std::string line, char** arguments) {
    int count = 0;
    for (; arguments[count]; ++count) line += std::string("|") + arguments[count];
    Note(line);
    return count;
}

}  // namespace

extern "C" {

int CountArguments(char** arguments) {
    return Record("CountArguments", arguments);
}

int Increment(void* number) {
    return ++*static_cast<int*>(number);
}

/// Calls back into the caller, and then runs on: a library that was unloaded meanwhile would crash here.
struct Callback {
    void (*function)(void*);
    void* context;
};

int RunCallback(void* callback) {
    const auto* call = static_cast<const Callback*>(callback);
    call->function(call->context);
    return call->context != nullptr ? 1 : 0;
}

int CopyLog(char** arguments) {
    std::error_code ignored;
    if (const char* path = std::getenv("QL_CALL_LOG"))
        std::filesystem::copy_file(arguments[0], std::string(path) + ".copy", ignored);
    return Record("CopyLog", arguments);
}

int CopyLogNoContent(char** arguments) {
    return Record("CopyLogNoContent", arguments);
}

int GV_Submit(const char* host, int port, int, const ql::AuditSubmitRecord* record, const ql::AuditField* field) {
    std::string line = std::string(host) + '|' + record->domain + '|' + record->user + '|' + record->category;
    for (; field->name; ++field) line += std::string("|") + field->name + '=' + field->value;
    Note(line);
    return port;
}
}
