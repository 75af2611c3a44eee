#pragma once
#include <string>
#include <string_view>
#include <vector>

// The desktop's default applications (the freedesktop.org files that xdg-mime reads:
// mimeapps.list, defaults.list and mimeinfo.cache under the XDG folders, the desktop entries
// under applications/, the shared MIME database's file-name patterns).
namespace platform {

// A program as a desktop entry's Exec line names it: the program's path and its arguments,
// with the place where the document goes.
struct DesktopCommand {
    std::string program;            // a path when the name was found in PATH
    std::vector<std::string> args;  // without the program; the document's place is `docAt`
    size_t docAt = 0;               // index in args where the document is inserted
    std::string entry;              // the desktop entry's file

    // The argument vector for a document: the program, its arguments, the document in place.
    std::vector<std::string> Argv(const std::string &document) const;
};

// The MIME type of a file name by the shared MIME database's patterns (a small built-in
// table where there is no database); empty when unknown.
std::string MimeTypeOf(std::string_view fileName);

// The desktop's default application for a MIME type (or "x-scheme-handler/<scheme>"); false
// when there is none, or its entry has no usable Exec line.
bool DefaultApplication(std::string_view mimeType, DesktopCommand &out);

// The program registered for a document: the default application of its file type.
bool RegisteredProgram(std::string_view document, DesktopCommand &out);

// Splits an Exec line into the program and its arguments by the desktop entry rules
// (quoting, escapes, field codes); false when it is empty or badly quoted.
bool ParseExecLine(std::string_view exec, DesktopCommand &out);

} // namespace platform
