/*
 * Turns text lines from one descriptor into calls on a Driver and writes a framed reply for each
 * on another. ServeRemote cuts the byte stream into lines and hands them one at a time to
 * RunRemoteCommand, which splits off the command word, parses the rest as that command needs it
 * and returns plain reply lines. Bad arguments and failed actions travel as exceptions up to
 * ServeRemote, which turns them into an error reply and serves on. Escaping happens on the way
 * out, so a reply line stays one line whatever text it carries.
 */
#include "platform/testing/Remote.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "platform/forms/Forms.h"

namespace platform::testing {

namespace {

// The first word of a text and the rest after one blank.
std::pair<std::string, std::string> Word(const std::string &text) {
    // Only the first blank splits, so the rest keeps its own blanks: "type F.Edit a b" gives
    // "type" and "F.Edit a b", and a second call gives "F.Edit" and "a b".
    size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return {text, ""};
    return {text.substr(0, blank), text.substr(blank + 1)};
}

// Base 0 lets the prefix choose the notation: "27" and "0x1B" both give 27, and "010" gives 8.
int Number(const std::string &text) {
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 0);
    // Empty text needs its own test, because strtol then leaves end on the terminating zero just
    // as after a full number. A remaining character, as in "12x", is refused, and the range test
    // keeps the cast to int exact where long is wider.
    if (text.empty() || *end || errno || v < -2147483647L - 1 || v > 2147483647L)
        throw std::runtime_error("not a number: " + text);
    return static_cast<int>(v);
}

bool WriteAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take fewer bytes than offered, so the loop goes on from what was accepted. An
        // interrupted call is retried; a result of 0 counts as failure, which keeps the loop from
        // spinning.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// The backslash is doubled as well, so that a backslash followed by n in the text can be told from
// an escaped line feed.
std::string EscapeLine(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string UnescapeLine(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The pair is consumed together, so a doubled backslash followed by n gives a backslash
        // and an n, not a line feed. An unknown escape gives its second character, and a single
        // backslash at the very end stays as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool RemoteRequested(int &in, int &out) {
    const char *value = std::getenv(kRemoteVariable);
    if (!value)
        return false;
    // Reads "3,4" as in 3 and out 4. Use the two numbers only when the result is true, as a failed
    // parse may already have changed them.
    char comma = 0;
    std::istringstream s(value);
    return static_cast<bool>(s >> in >> comma >> out) && comma == ',' && in >= 0 && out >= 0;
}

// Throws std::runtime_error on bad arguments. quit is only ever set to true here, so the caller
// must start it at false.
std::vector<std::string> RunRemoteCommand(Driver &d, const std::string &line, bool &quit,
                                          const RemoteStart &start) {
    auto [command, rest] = Word(line);
    std::vector<std::string> reply;
    if (command == "screen") {
        std::istringstream s(rest);
        int w = 0, h = 0, bits = 32;
        if (!(s >> w >> h) || w <= 0 || h <= 0)
            throw std::runtime_error("screen takes a width and a height");
        // BITS is optional: when the text ends after the height, this read stops before touching
        // bits, and 32 stays.
        s >> bits;
        d.SetScreen(w, h, bits);
    } else if (command == "start") {
        // An empty start function counts as a program that does not run on. Pump comes before the
        // check, so a program that ends itself while its first events are handled is reported as
        // "0".
        bool running = start && start();
        d.Pump();
        reply.push_back(running && !Application->Terminated() ? "1" : "0");
    } else if (command == "click") {
        d.Click(rest);
    } else if (command == "dblclick") {
        d.DoubleClick(rest);
    } else if (command == "rclick") {
        d.RightClick(rest);
    } else if (command == "type") {
        auto [path, text] = Word(rest);
        // Unescaped only after the split, so an escaped line feed reaches Type as Enter and the
        // path is taken literally.
        d.Type(path, UnescapeLine(text));
    } else if (command == "key") {
        auto [path, key] = Word(rest);
        d.Key(path, static_cast<uint16_t>(Number(key)));
    } else if (command == "menu") {
        auto [form, path] = Word(rest);
        d.PickMenu(form, path);
    } else if (command == "popup") {
        auto [control, item] = Word(rest);
        d.PickPopup(control, item);
    } else if (command == "clickat") {
        std::istringstream w(rest);
        std::string form, button;
        int x = 0, y = 0;
        if (!(w >> form >> x >> y))
            throw std::runtime_error("clickat takes a form, x and y");
        w >> button;
        // Only the word "right" picks the right button; no word, or another one, means left.
        d.ClickAt(d.Form(form), x, y, button == "right" ? mbRight : mbLeft);
    } else if (command == "clickxy") {
        std::istringstream w(rest);
        std::string path;
        int x = 0, y = 0;
        if (!(w >> path >> x >> y))
            throw std::runtime_error("clickxy takes a control, x and y");
        d.MouseDown(path, mbLeft, x, y);
        d.MouseUp(path, mbLeft, x, y);
    } else if (command == "answer") {
        d.Answer(Number(rest));
    } else if (command == "answerrun") {
        // Commands run on the modal form when it shows, separated by " ;; ".
        std::vector<std::string> commands;
        // The last piece is stored before the break, so text without a separator is one command.
        // In "click F.A ;; click F.B" the separator is found at 9 and the next piece starts at 13.
        for (size_t from = 0;;) {
            size_t at = rest.find(" ;; ", from);
            commands.push_back(rest.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos)
                break;
            from = at + 4;
        }
        // The action runs after this call has returned, so the commands and start are captured by
        // copy. The driver is captured by reference and must still exist then.
        d.Answer([&d, commands, start](TCustomForm &) {
            for (const std::string &c : commands) {
                // The nested replies are dropped, and a "quit" among these commands sets only this
                // local flag, so serving goes on.
                bool ignored = false;
                RunRemoteCommand(d, c, ignored, start);
            }
        });
    } else if (command == "pending") {
        reply.push_back(std::to_string(d.PendingAnswers()));
    } else if (command == "answermenu") {
        d.AnswerMenu(rest);
    } else if (command == "advance") {
        d.Advance(static_cast<uint32_t>(Number(rest)));
    } else if (command == "pump") {
        d.Pump();
    } else if (command == "state") {
        ControlState s = d.State(rest);
        reply.push_back("class=" + s.className);
        reply.push_back("caption=" + s.caption);
        reply.push_back(std::string("visible=") + (s.visible ? "1" : "0"));
        reply.push_back(std::string("showing=") + (s.showing ? "1" : "0"));
        reply.push_back(std::string("enabled=") + (s.enabled ? "1" : "0"));
        reply.push_back("tag=" + std::to_string(s.tag));
        // Left, top, right and bottom edges, not a width and height.
        reply.push_back("bounds=" + std::to_string(s.bounds.Left) + " " + std::to_string(s.bounds.Top) + " " +
                        std::to_string(s.bounds.Right) + " " + std::to_string(s.bounds.Bottom));
        for (const std::string &item : s.items)
            reply.push_back("item=" + item);
    } else if (command == "events") {
        // With 12 events logged, "events 10" returns the last two; a start at or past the end
        // gives an empty reply. A test can so ask for just what is new.
        size_t from = rest.empty() ? 0 : static_cast<size_t>(Number(rest));
        for (size_t i = from; i < d.Events().size(); ++i)
            reply.push_back(d.Events()[i]);
    } else if (command == "boxes") {
        for (const BoxRecord &b : d.Boxes())
            reply.push_back(b.kind + "|" + std::to_string(b.icon) + "|" + b.caption + "|" + b.text + "|" +
                            std::to_string(b.result));
    } else if (command == "sounds") {
        for (const SoundRecord &r : d.Sounds())
            if (r.action == SoundRecord::Play)
                reply.push_back(r.name);
    } else if (command == "problems") {
        reply = d.Problems();
    } else if (command == "dump") {
        // Split here so that each control becomes a reply line of its own; kept whole, the line
        // feeds would be escaped into one long line.
        std::istringstream lines(d.Dump(rest));
        for (std::string l; std::getline(lines, l);)
            reply.push_back(l);
    } else if (command == "screenshot") {
        auto [form, file] = Word(rest);
        if (!d.SavePng(form, file))
            throw std::runtime_error("cannot write " + file);
    } else if (command == "ended") {
        reply.push_back(Application->Terminated() ? "1" : "0");
    } else if (command == "quit") {
        quit = true;
    } else {
        throw std::runtime_error("unknown command " + command);
    }
    return reply;
}

int ServeRemote(Driver &driver, int in, int out, const RemoteStart &start) {
    std::string pending;
    char buffer[4096];
    bool quit = false;
    while (!quit) {
        // Whole lines already buffered are served before the next read, so several commands
        // arriving together are answered in order. A command split over two reads waits in
        // pending, and one without a line feed at the end of the input is not run.
        size_t newline = pending.find('\n');
        if (newline == std::string::npos) {
            ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(n));
            continue;
        }
        std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string reply;
        try {
            // The reply begins with "ok" only after the command has returned, so a command that
            // throws gives just the error line and no partial result.
            std::vector<std::string> lines = RunRemoteCommand(driver, line, quit, start);
            reply = "ok\n";
            for (const std::string &l : lines)
                reply += EscapeLine(l) + "\n";
        } catch (const std::exception &e) {
            reply = "error " + EscapeLine(e.what()) + "\n";
        }
        // Written after errors too, since the reader finds the end of a reply by it. The reply to
        // "quit" also goes out before the loop tests the flag.
        reply += "end\n";
        if (!WriteAll(out, reply))
            break;
    }
    return 0;
}

} // namespace platform::testing
