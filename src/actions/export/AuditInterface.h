// What the submission library of the audit product is given. Texts end with a zero byte.
#pragma once

#include <cstdint>

namespace ql {

struct AuditSubmitRecord {
    char domain[256];
    char user[256];
    uint32_t severity;
    uint32_t status;
    uint32_t time;
    char product[20];
    char computer[20];
    int32_t conditionType;
    char category[20];
    char message[512];
    char reserved[256];
};
static_assert(sizeof(AuditSubmitRecord) == 1356);

// A list of them ends with a null name.
struct AuditField {
    const char* name;
    const char* value;
};

// The export GV_Submit; it answers 0 on success.
using AuditSubmitFunction = int(const char* host, int port, int monitor, const AuditSubmitRecord*, const AuditField*);

}  // namespace ql
