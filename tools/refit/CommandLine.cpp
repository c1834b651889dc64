/*
 * Builds the parser, lets each adder attach its subcommand, parses argv and runs the subcommand
 * that was chosen, whose return value becomes the exit code. When parsing fails, describe goes
 * through argv again by itself to find the word at fault and suggests a known one by edit
 * distance. The global options are a local of runCommandLine handed to the adders by reference, so
 * a command may use them only until that function returns.
 */
#include "refit/Command.h"

#include "platform/core/Log.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <iostream>
#include <vector>

#ifndef REFIT_VERSION
#define REFIT_VERSION "0.0.0"
#endif

namespace refit::host {

namespace {

// Counts the single-letter insertions, deletions and replacements that turn a into b; "chek" to
// "check" is 1. One row is enough: after round i, row[j] is the distance from the first i letters
// of a to the first j of b.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal carries the previous round's row[j - 1], which has already been overwritten by
        // the time row[j] is worked out.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known word nearest to a mistyped one, when it is near enough to be what was meant.
std::string nearest(const std::string& word, const std::vector<std::string>& known) {
    std::string best;
    // The limit is exclusive: a 4-letter word may be 2 edits away, a 12-letter one 4. On a tie the
    // earlier known word stays, and an empty result means nothing was near enough.
    std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
    for (const auto& k : known) {
        std::size_t d = editDistance(word, k);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// CLI11 keeps names without their dashes; they are put back so the names compare directly with
// words from argv.
std::vector<std::string> optionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* o : app.get_options()) {
        for (const auto& n : o->get_lnames())
            names.push_back("--" + n);
        for (const auto& n : o->get_snames())
            names.push_back("-" + n);
    }
    return names;
}

std::string commandPath(const CLI::App& app);

std::string usageLine(const CLI::App& app) {
    std::string path = commandPath(app);
    std::string line = "usage: " + path;
    // An empty filter returns all subcommands that were added, whereas the call without an
    // argument would return just the parsed ones.
    if (!app.get_subcommands({}).empty() && app.get_parent() == nullptr)
        line += " [--assets DIR] [--quiet|--verbose] SUBCOMMAND ...";
    else
        line += " [OPTIONS]";
    for (const CLI::Option* o : app.get_options())
        if (o->get_positional())
            line += o->get_required() ? " " + o->get_name() : " [" + o->get_name() + "]";
    return line + fmt::format("\n(`{} --help` for more)", path);
}

// Walks up the parents and puts each name in front, giving "refit check" for the check subcommand.
std::string commandPath(const CLI::App& app) {
    std::string path = app.get_name();
    for (const CLI::App* p = app.get_parent(); p; p = p->get_parent())
        path = p->get_name() + " " + path;
    return path;
}

// What went wrong on the command line, as a person would want to read it: a mistyped word is
// named, with the nearest known one, before any complaint about what is missing.
std::string describe(const CLI::ParseError& e, const CLI::App& app,
                     const std::vector<Command>& commands, int argc, char** argv) {
    const CLI::App* where = &app;
    int first = argc; // the index of the subcommand's name in argv
    // first stays argc until a match is found, so the earliest word equal to a subcommand's name
    // decides and later matches are ignored.
    for (int i = 1; i < argc; ++i)
        for (const auto& c : commands)
            if (first == argc && c.app->get_name() == argv[i]) {
                where = c.app;
                first = i;
            }
    std::vector<std::string> subcommands;
    for (const auto& c : commands)
        subcommands.push_back(c.app->get_name());
    std::string message = e.what();
    if (where == &app && dynamic_cast<const CLI::RequiredError*>(&e))
        message = "a subcommand is required: " + fmt::format("{}", fmt::join(subcommands, ", "));
    if (where == &app) {
        // No known subcommand: the first word that is not an option or its value.
        for (int i = 1; i < argc; ++i) {
            std::string word = argv[i];
            // The word after --assets is its value and must not be reported as a subcommand. The
            // form --assets=DIR is a single word and falls under the dash test below.
            if (word == "--assets") {
                ++i;
                continue;
            }
            if (word.starts_with("-"))
                continue;
            message = fmt::format("unknown subcommand \"{}\"", word);
            if (std::string guess = nearest(word, subcommands); !guess.empty())
                message += fmt::format("; did you mean \"{}\"?", guess);
            break;
        }
    } else {
        // The main parser's options count as known too, so they are neither reported as unknown
        // here nor missing from the suggestions.
        std::vector<std::string> known = optionNames(*where);
        for (const auto& n : optionNames(app))
            known.push_back(n);
        for (int i = first + 1; i < argc; ++i) {
            std::string word = argv[i];
            if (!word.starts_with("-") || word == "-" || word == "--")
                continue;
            // Cuts off an attached value, so "--assets=media" is looked up as "--assets". If no
            // word turns out to be unknown, the parser's own message stands.
            word = word.substr(0, word.find('='));
            if (std::find(known.begin(), known.end(), word) != known.end())
                continue;
            message = fmt::format("unknown option \"{}\"", word);
            if (std::string guess = nearest(word, known); !guess.empty())
                message += fmt::format("; did you mean \"{}\"?", guess);
            break;
        }
    }
    return fmt::format("{}: {}\n{}\n", commandPath(*where), message, usageLine(*where));
}
} // namespace

int runCommandLine(int argc, char** argv, std::initializer_list<AddCommand> adders) {
    CLI::App app{"refit: the exhibit host and its authoring tools", "refit"};
    app.require_subcommand(1);
    // CLI11 copies these defaults into options and subcommands as they are created, so this must
    // come before anything is added. It makes the help show each option's initial value.
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", std::string("refit ") + REFIT_VERSION);
    GlobalOptions global;
    app.add_option("--assets", global.assets, "The assets folder (default: found from the target)");
    auto* quiet = app.add_flag("-q,--quiet", global.quiet, "Print errors only");
    app.add_flag("-v,--verbose", global.verbose, "Print the engine's full log")->excludes(quiet);

    std::vector<Command> commands;
    for (AddCommand add : adders)
        commands.push_back(add(app, global));

    try {
        // The subcommands must all be attached by now, since parsing knows only what has been
        // added.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests are also ParseErrors, so they have to be caught before the
        // general handler, which would treat them as mistakes. exit prints their text and returns
        // 0.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << describe(e, app, commands, argc, argv);
        return 2;
    }
    // The flag has its value only after parsing. Setting the echo before run leaves a command free
    // to change it, as check does.
    Log::instance().setEcho(!global.quiet);
    for (auto& c : commands)
        if (c.app->parsed())
            return c.run();
    // A fallback: with require_subcommand(1), parse already throws when no subcommand is given.
    return 2;
}

} // namespace refit::host
