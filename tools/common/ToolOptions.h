#pragma once
// The tools' one option parser. Each tool lists its options once (name, value, help); the parser
// answers "--help" and "-h" with the usage on stdout (status 0), and refuses an unknown option,
// a value where none is taken, a missing or malformed value, or one out of range with a message
// naming it on stderr (status 2). A value option takes "--name=VALUE" or "--name VALUE".
//
//     TToolOptions args("asegen", "OUT.ASE [options]", "Writes a large mesh source.");
//     args.Int("--grid", grid, 1, 2000, "N", "grid of N x N cells");
//     args.Positional("OUT.ASE", out, true);
//     if (const int status = args.Parse(argc, argv); status >= 0) return status;

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class TToolOptions {
public:
    // What the tool does for the usage's first lines; `synopsis` follows the tool's name.
    TToolOptions(std::string tool, std::string synopsis, std::string about)
        : FTool(std::move(tool)), FSynopsis(std::move(synopsis)), FAbout(std::move(about)) {}

    // An option without a value.
    void Flag(const std::string& name, bool& target, const std::string& help) {
        Add(name, "", help, [&target](const std::string&, std::string&) {
            target = true;
            return true;
        });
    }
    // A text value; `allowEmpty` false refuses "--name=".
    void Text(const std::string& name, std::string& target, const std::string& meta, const std::string& help,
              bool allowEmpty = false) {
        Add(name, meta, help, [&target, allowEmpty](const std::string& v, std::string& error) {
            if (v.empty() && !allowEmpty) {
                error = "needs a value";
                return false;
            }
            target = v;
            return true;
        });
    }
    // A whole number in [lo, hi].
    template <class T>
    void Int(const std::string& name, T& target, int64_t lo, int64_t hi, const std::string& meta, const std::string& help) {
        Add(name, meta, help, [&target, lo, hi](const std::string& v, std::string& error) {
            int64_t n = 0;
            const int read = ReadInt(v, n);
            if (read == 1) {
                error = "is not a whole number";
                return false;
            }
            if (read == 2 || n < lo || n > hi) {
                error = "is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
                return false;
            }
            target = T(n);
            return true;
        });
    }
    // A number in [lo, hi].
    void Real(const std::string& name, float& target, double lo, double hi, const std::string& meta,
              const std::string& help) {
        Add(name, meta, help, [&target, lo, hi](const std::string& v, std::string& error) {
            char* end = nullptr;
            errno = 0;
            const double d = v.empty() ? 0 : std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || errno != 0 || !(d >= lo && d <= hi)) {
                error = "is not a number from " + Short(lo) + " to " + Short(hi);
                return false;
            }
            target = float(d);
            return true;
        });
    }
    // One of `choices`.
    void Choice(const std::string& name, std::string& target, const std::vector<std::string>& choices,
                const std::string& help) {
        std::string meta;
        for (const std::string& c : choices) meta += (meta.empty() ? "" : "|") + c;
        Add(name, meta, help, [&target, choices, meta](const std::string& v, std::string& error) {
            for (const std::string& c : choices)
                if (c == v) {
                    target = v;
                    return true;
                }
            error = "takes " + meta;
            return false;
        });
    }
    // A value read by the tool: `read` answers false with `error` set when it is malformed.
    // An empty `meta` makes it an option without a value (the value given to `read` is empty).
    void Custom(const std::string& name, const std::string& meta, const std::string& help,
                std::function<bool(const std::string& value, std::string& error)> read) {
        Add(name, meta, help, std::move(read));
    }
    // The data root every tool that reads data takes.
    void Data(std::string& target, const std::string& byDefault) {
        Text("--data", target, "ROOT",
             "the data root to read, where generated files are written beside their sources (default: " + byDefault +
                 ")");
    }
    // The next argument that is not an option, in the order they are declared.
    void Positional(const std::string& meta, std::string& target, bool required) {
        FPositionals.push_back({meta, &target, required});
    }
    // Asked about an argument none of the options takes: 1 when taken, 0 when not its own, 2
    // when its own but malformed (it has said why).
    std::function<int(const std::string& argument)> Other;
    // More usage text, after the options.
    std::string More;

    // -1 when the tool runs on, else its exit status (0 after the usage, 2 after an error).
    int Parse(int argc, char** argv) {
        size_t positional = 0;
        bool optionsEnd = false;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (!optionsEnd && (a == "--help" || a == "-h")) {
                PrintUsage(stdout);
                return 0;
            }
            if (!optionsEnd && a == "--") {
                optionsEnd = true;
                continue;
            }
            if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
                if (positional >= FPositionals.size()) return Error("unexpected argument " + a);
                *FPositionals[positional++].Target = a;
                continue;
            }
            const size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            const TEntry* e = Find(name);
            if (!e) {
                if (Other) {
                    const int r = Other(a);
                    if (r == 1) continue;
                    if (r == 2) return 2;
                }
                return Error("unknown option " + name);
            }
            std::string value;
            if (e->Meta.empty()) {
                if (eq != std::string::npos) return Error(name + " takes no value");
            } else if (eq != std::string::npos) {
                value = a.substr(eq + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return Error(name + " needs a value (" + name + "=" + e->Meta + ")");
            }
            std::string error;
            if (!e->Read(value, error)) {
                if (e->Meta.empty()) return Error(name + ": " + error);
                return Error(name + "=" + value + " " + error);
            }
        }
        for (size_t k = positional; k < FPositionals.size(); ++k)
            if (FPositionals[k].Required) return Error("missing " + FPositionals[k].Meta);
        return -1;
    }

    // "tool: message" and the hint on stderr; 2.
    int Error(const std::string& message) const {
        std::fprintf(stderr, "%s: %s\n%s: try %s --help\n", FTool.c_str(), message.c_str(), FTool.c_str(), FTool.c_str());
        return 2;
    }

    void PrintUsage(std::FILE* out) const {
        std::fprintf(out, "usage: %s %s\n%s\n", FTool.c_str(), FSynopsis.c_str(), FAbout.c_str());
        if (!FEntries.empty()) std::fprintf(out, "\noptions:\n");
        for (const TEntry& e : FEntries) {
            std::string left = "  " + e.Name + (e.Meta.empty() ? "" : "=" + e.Meta);
            if (left.size() < 26) left.resize(26, ' ');
            else left += "\n" + std::string(26, ' ');
            std::fprintf(out, "%s  %s\n", left.c_str(), e.Help.c_str());
        }
        std::fprintf(out, "  %-24s  %s\n", "--help, -h", "this text");
        if (!More.empty()) std::fprintf(out, "\n%s", More.c_str());
    }

private:
    struct TEntry {
        std::string Name, Meta, Help;
        std::function<bool(const std::string&, std::string&)> Read;
    };
    struct TPositional {
        std::string Meta;
        std::string* Target;
        bool Required;
    };

    void Add(const std::string& name, const std::string& meta, const std::string& help,
             std::function<bool(const std::string&, std::string&)> read) {
        FEntries.push_back({name, meta, help, std::move(read)});
    }
    const TEntry* Find(const std::string& name) const {
        for (const TEntry& e : FEntries)
            if (e.Name == name) return &e;
        return nullptr;
    }
    // 0 read, 1 not a whole number, 2 beyond 64 bits.
    static int ReadInt(const std::string& v, int64_t& n) {
        if (v.empty() || v[0] == ' ') return 1;
        char* end = nullptr;
        errno = 0;
        const long long r = std::strtoll(v.c_str(), &end, 10);
        if (end == v.c_str() || *end != '\0') return 1;
        if (errno == ERANGE) return 2;
        n = r;
        return 0;
    }
    static std::string Short(double d) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", d);
        return b;
    }

    std::string FTool, FSynopsis, FAbout;
    std::vector<TEntry> FEntries;
    std::vector<TPositional> FPositionals;
};
