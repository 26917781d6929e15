// The string table's entries for the mail and news message view.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry MessageTruncated{283,
                                              "This log file is truncated because the message is too long\r\n\r\n"};
inline constexpr StringEntry AttachmentError{11790, "Error opening attachment"};
inline constexpr StringEntry LaunchExecutable{11791,
                                              "The attachment is an executable file.\nDo you want to launch it?"};
inline constexpr StringEntry AllFilesFilter{11792, "All files (*.*)|*.*||"};
inline constexpr StringEntry ViewHtmlSource{12493, "&View HTML source..."};
inline constexpr StringEntry OpenAttachment{32865, "&Open"};
inline constexpr StringEntry SaveAttachment{32866, "&Save to Disk..."};
inline constexpr StringEntry ShowOriginalMessage{32908, "Show &Original Message"};
inline constexpr StringEntry DateLabel{12590, "Date: "};
inline constexpr StringEntry SubjectLabel{12591, "Subject: "};
inline constexpr StringEntry FromLabel{12592, "From: "};
inline constexpr StringEntry ToLabel{12593, "To: "};
inline constexpr StringEntry CcLabel{12594, "CC: "};
inline constexpr StringEntry NewsgroupsLabel{12595, "Newsgroups: "};
inline constexpr StringEntry PageShownAsText{12596,
                                             "The message is too large or too deeply nested to be shown as a page."};
inline constexpr StringEntry OpenWithTitle{12597, "Open with"};

}  // namespace ql::Str
