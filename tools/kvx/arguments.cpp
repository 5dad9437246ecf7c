#include "kvx/arguments.h"

#include <algorithm>

namespace kv::kvx {

std::string Arguments::Value(const std::string& option) const {
  auto it = options.find(option);
  return it == options.end() ? std::string() : it->second;
}

std::optional<int> Number(const std::string& text, int lo, int hi) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

bool ParseArguments(const std::vector<std::string>& args, size_t from,
                    const std::vector<std::string>& allowed, const char* command, Arguments* parsed,
                    std::ostream& err, const std::vector<std::string>& repeatable) {
  auto listed = [](const std::vector<std::string>& list, const std::string& a) {
    return std::find(list.begin(), list.end(), a) != list.end();
  };
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() <= 2 || a.compare(0, 2, "--") != 0) {
      parsed->positional.push_back(a);
      continue;
    }
    if (!listed(allowed, a)) {
      err << "kvx " << command << ": okänd flagga \"" << a << "\" (se kvx --help)\n";
      return false;
    }
    if (i + 1 >= args.size()) {
      err << "kvx " << command << ": " << a << " saknar värde (se kvx --help)\n";
      return false;
    }
    if (listed(repeatable, a)) {
      parsed->repeated[a].push_back(args[++i]);
      continue;
    }
    if (parsed->options.count(a)) {
      err << "kvx " << command << ": " << a << " angiven två gånger\n";
      return false;
    }
    parsed->options[a] = args[++i];
  }
  return true;
}

std::optional<int> NumberOption(const Arguments& parsed, const std::string& option, int lo, int hi,
                                const char* command, std::ostream& err) {
  auto it = parsed.options.find(option);
  if (it == parsed.options.end()) {
    err << "kvx " << command << ": " << option << " saknas (se kvx --help)\n";
    return std::nullopt;
  }
  std::optional<int> v = Number(it->second, lo, hi);
  if (!v) {
    err << "kvx " << command << ": " << option << " ska vara ett tal " << lo << " till " << hi
        << ", inte \"" << it->second << "\"\n";
  }
  return v;
}

}  // namespace kv::kvx
