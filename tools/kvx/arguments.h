// The command line of a kvx command: positional arguments and options
// "--name value", each allowed option given once unless it is repeatable,
// and whole-number option values in a range. Every refusal is a message on
// standard error, "kvx COMMAND: ...".
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kv::kvx {

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;                // given once
  std::map<std::string, std::vector<std::string>> repeated;  // in the order given

  // The value of an option given once; "" when it was not given.
  std::string Value(const std::string& option) const;
};

// A whole number of at most four digits in [lo, hi], or nothing.
std::optional<int> Number(const std::string& text, int lo, int hi);

// Splits args[from..] into positional arguments and the options `allowed`
// (each with a value); the options in `repeatable` may be given more than
// once. False after a message.
bool ParseArguments(const std::vector<std::string>& args, size_t from,
                    const std::vector<std::string>& allowed, const char* command, Arguments* parsed,
                    std::ostream& err, const std::vector<std::string>& repeatable = {});

// The value of a numeric option in [lo, hi]; nothing after a message.
std::optional<int> NumberOption(const Arguments& parsed, const std::string& option, int lo, int hi,
                                const char* command, std::ostream& err);

}  // namespace kv::kvx
