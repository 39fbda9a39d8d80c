// SPDX-License-Identifier: MIT
// valdrin: the command-line tool over the library's public interface.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "help.h"
#include "line_io.h"
#include "text.h"
#include "times.h"
#include "valdrin.h"

using namespace valdrin_cli;

namespace {

// Usage errors exit with 2 after one message and a hint.
int usage_error(const std::string &message, const char *hint_command)
{
    const std::string s = cat("valdrin: ", message, "\nTry 'valdrin ",
                              hint_command != nullptr ? cat(hint_command, " ") : std::string(),
                              "--help' for more information.\n");
    std::fwrite(s.data(), 1, s.size(), stderr);
    return 2;
}

int print(std::string_view text)
{
    if (!write_all(1, text.data(), text.size())) {
        const std::string s = cat("valdrin: cannot write to standard output: ", std::strerror(errno), "\n");
        std::fwrite(s.data(), 1, s.size(), stderr);
        return 1;
    }
    return 0;
}

bool find_command(std::string_view name, command *c)
{
    if (name == "encrypt")
        *c = command::encrypt;
    else if (name == "decrypt")
        *c = command::decrypt;
    else if (name == "inspect")
        *c = command::inspect;
    else
        return false;
    return true;
}

// -h: the synopsis and where the manual is.
int print_usage(std::string_view text, const char *name)
{
    return print(name != nullptr
                     ? cat(text, "\nTry 'valdrin ", name, " --help' for this command's part of the manual.\n")
                     : cat(text, "\nTry 'valdrin --help' for the manual.\n"));
}

// Options that take a value as the next word (or after '=').
bool takes_value(command cmd, std::string_view a)
{
    return (cmd == command::encrypt && a == "--at") || (cmd != command::encrypt && a == "--now");
}

// The value of the time option at argv[*i] (--at or --now, maybe with
// "=VALUE") into *t; the usage error's words in *error otherwise.
bool time_option(std::string_view option, int argc, char **argv, int *i, valdrin_time *t, std::string *error)
{
    const std::string_view a = argv[*i];
    std::string_view value;
    if (a == option) {
        // No reading starts with '-': an option there means the value is
        // missing.
        if (*i + 1 == argc || argv[*i + 1][0] == '-') {
            *error = cat(option, " needs a UTC time, such as 2024-05-17T13:45:30.123Z");
            return false;
        }
        value = argv[++*i];
    } else {
        value = a.substr(option.size() + 1);
    }
    // A time of the form that lies past what the calendar holds is out of
    // range, as one before the first reading or after the last is.
    std::string why;
    const utc_text parsed = parse_utc(value, t, &why);
    if (parsed == utc_text::no_time) {
        // The library's words for the fault: where the form breaks, or the
        // field no calendar has.
        *error = cat(option, " takes an ISO 8601 time such as 2024-05-17T13:45:30.123Z; in '", value, "', ", why);
        return false;
    }
    if (parsed == utc_text::outside) {
        // An offset's UTC time is named too, when the library gives one.
        const std::string utc = value.ends_with('Z') ? std::string() : format_utc(*t);
        *error = cat(option, " takes a time from ", format_utc(first_reading()), " to ", format_utc(last_reading()),
                     "; ", value, utc.empty() ? "" : cat(" (", utc, ")"), " is outside");
        return false;
    }
    return true;
}

int run_command(const char *name, command cmd, int argc, char **argv)
{
    settings s;
    s.cmd = cmd;
    // --help or -h anywhere among the options wins over everything else;
    // the word after --at is its value, never an option.
    for (int i = 0; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (takes_value(cmd, argv[i]))
            ++i;
        else if (std::strcmp(argv[i], "--help") == 0)
            return print(command_help(cmd));
        else if (std::strcmp(argv[i], "-h") == 0)
            return print_usage(command_usage(cmd), name);
    }

    // A null operand stands for the lines of standard input ("-"), after
    // "--" too: "--" ends the options, and "-" is no option.
    std::vector<char *> operands;
    bool options_done = false, have_now = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-") {
            operands.push_back(nullptr);
            continue;
        }
        if (options_done || a.size() < 2 || a[0] != '-') {
            operands.push_back(argv[i]);
            continue;
        }
        if (a == "--") {
            options_done = true;
        } else if (a == "--json") {
            s.json = true;
        } else if (cmd == command::encrypt && (a == "--at" || a.starts_with("--at="))) {
            if (s.have_at)
                return usage_error("--at is given twice", name);
            std::string error;
            if (!time_option("--at", argc, argv, &i, &s.at, &error))
                return usage_error(error, name);
            s.have_at = true;
        } else if (cmd != command::encrypt && (a == "--now" || a.starts_with("--now="))) {
            if (have_now)
                return usage_error("--now is given twice", name);
            std::string error;
            if (!time_option("--now", argc, argv, &i, &s.now, &error))
                return usage_error(error, name);
            have_now = true;
        } else if (cmd == command::decrypt && a == "--strict") {
            s.strict = true;
        } else if (cmd == command::inspect && a == "--all") {
            s.all = true;
        } else {
            return usage_error(cat("'", name, "' has no option '", a, "'"), name);
        }
    }

    // The likely reading is judged from the clock, read once for the whole
    // run, unless --now names a time; a clock that gives none leaves every
    // reading before it.
    if (!have_now && !utc_now(&s.now))
        s.now = last_reading();
    items work(s);
    if (operands.empty())
        return work.run_stdin();
    return work.run_operands(operands.data(), static_cast<int>(operands.size()));
}

} // namespace

int main(int argc, char **argv)
{
    set_binary_mode();
    if (argc < 2)
        return usage_error("no command given; the commands are encrypt, decrypt and inspect", nullptr);
    const std::string_view first = argv[1];
    command cmd;
    if (first == "-h")
        return print_usage(usage(), nullptr);
    if (first == "--help" || first == "help") {
        if (first == "help" && argc > 2) {
            if (!find_command(argv[2], &cmd))
                return usage_error(cat("no help for '", argv[2], "'; the commands are encrypt, decrypt and inspect"),
                                   nullptr);
            return print(command_help(cmd));
        }
        return print(manual());
    }
    if (first == "--version" || first == "-V")
        return print("valdrin " VALDRIN_VERSION_STRING "\n");
    if (find_command(first, &cmd))
        return run_command(argv[1], cmd, argc - 2, argv + 2);
    if (first.starts_with("-"))
        return usage_error(cat("unknown option '", first, "'"), nullptr);
    return usage_error(cat("unknown command '", first, "'; the commands are encrypt, decrypt and inspect"), nullptr);
}
