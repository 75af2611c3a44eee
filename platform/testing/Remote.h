#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/Driver.h"

// The test driver of a program that runs as a process of its own: a test starts the program
// with SORBANE_REMOTE=IN,OUT (two inherited pipe descriptors) and sends it commands, one a
// line, on IN; each reply is written on OUT as "ok" or "error MESSAGE", the reply's lines,
// and a line "end". Lines of a reply have their line feeds written as "\n" (and '\' as "\\").
//
//   screen W H [BITS]     the headless screen's size (before start)
//   start                 runs the program's start (answers queued before it serve its boxes);
//                         the reply is "1" when the program runs on, "0" when it ended
//   click PATH            dblclick PATH          rclick PATH
//   type PATH TEXT        (the rest of the line; "\n" in it is Enter)
//   key PATH VK           menu FORM ITEM/PATH    popup CONTROL ITEM
//   clickat FORM X Y [right]   raw input on a form's surface (menu bar included)
//   clickxy PATH X Y      a left press and release at a point of a control
//   answer RESULT         answermenu CAPTION     (empty: dismiss)
//   answerrun COMMAND [;; COMMAND]...   commands run on the next modal form when it shows
//   pending               the number of answers not used yet
//   advance MS            pump
//   state PATH            lines "name=value": class caption visible showing enabled tag bounds,
//                         then "item=TEXT" per item
//   events [FROM]         the UI event log from line FROM (default 0), one event a line
//   boxes                 "KIND|ICON|CAPTION|TEXT|RESULT" per box
//   sounds                the names of the sounds played, one a line
//   problems              dump FORM               screenshot FORM FILE
//   ended                 "1" once the program has ended, else "0"
//   quit                  ends the program (its forms are freed) and the serving
namespace platform::testing {

constexpr const char *kRemoteVariable = "SORBANE_REMOTE";

// The pipe descriptors named by SORBANE_REMOTE; false when it is not set or not two numbers.
bool RemoteRequested(int &in, int &out);

// The program's start, run by the command "start": true when the program runs on.
using RemoteStart = std::function<bool()>;

// Serves commands with the driver until "quit" or the end of the input. Returns 0.
int ServeRemote(Driver &driver, int in, int out, const RemoteStart &start);

// One command against a driver, as ServeRemote runs it; the reply's lines (without "end").
std::vector<std::string> RunRemoteCommand(Driver &driver, const std::string &line, bool &quit,
                                          const RemoteStart &start);

// The escaping of reply lines, and back.
std::string EscapeLine(const std::string &text);
std::string UnescapeLine(const std::string &text);

} // namespace platform::testing
