#include "core/data/program_ini.h"

#include <algorithm>
#include <charconv>

#include "core/platform/atomic_file.h"

namespace kv::data {

namespace {

constexpr int kFirstCompany = 1;
constexpr int kLastCompany = 8;
// The largest file read; anything longer is damage and reads as empty.
constexpr uint64_t kMaxFileSize = 1 << 20;

platform::Env* Use(platform::Env* env) {
  return env ? env : platform::CurrentEnv();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// The company of a section name "companyN", 0 for any other name.
int CompanyOfSection(std::string_view name) {
  constexpr std::string_view kPrefix = "company";
  if (name.size() != kPrefix.size() + 1 || name.substr(0, kPrefix.size()) != kPrefix) return 0;
  int n = name.back() - '0';
  return n >= kFirstCompany && n <= kLastCompany ? n : 0;
}

}  // namespace

std::string ProgramIni::SectionName(int company) {
  return "company" + std::to_string(company);
}

void ProgramIni::Parse(std::string_view text) {
  int company = 0;
  bool in_unknown_section = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line;
    line.text = std::string(raw);
    std::string_view s = Trim(raw);
    if (s.empty() || s.front() == ';' || s.front() == '#') {
      line.company = company;
    } else if (s.front() == '[') {
      if (s.back() != ']') damaged_ = true;
      company = s.back() == ']' ? CompanyOfSection(Trim(s.substr(1, s.size() - 2))) : 0;
      in_unknown_section = company == 0;
      if (in_unknown_section) damaged_ = true;
      line.company = company;
    } else if (size_t eq = s.find('='); eq != std::string_view::npos && eq > 0) {
      line.company = company;
      if (company != 0) {
        line.key = std::string(Trim(s.substr(0, eq)));
        line.value = std::string(Trim(s.substr(eq + 1)));
      } else if (!in_unknown_section) {
        damaged_ = true;  // a key before any section
      }
    } else {
      line.company = company;
      damaged_ = true;
    }
    lines_.push_back(std::move(line));
  }
}

ProgramIni ProgramIni::Load(const std::string& path, platform::Env* env) {
  ProgramIni ini;
  ini.path_ = path;
  env = Use(env);
  if (!env->FileExists(ini.path_)) return ini;
  std::unique_ptr<platform::File> file;
  uint64_t length = 0;
  if (env->OpenFile(ini.path_, platform::OpenMode::kReadOnly, &file) != 0 ||
      file->Length(&length) != 0 || length > kMaxFileSize) {
    ini.damaged_ = true;
    ini.unreadable_ = true;
    return ini;
  }
  std::string text(size_t(length), '\0');
  size_t got = 0;
  if (file->Read(0, text.data(), text.size(), &got) != 0 || got != text.size()) {
    ini.damaged_ = true;
    ini.unreadable_ = true;
    return ini;
  }
  ini.Parse(text);
  return ini;
}

uint32_t ProgramIni::Save(platform::Env* env) const {
  // A file that could not be read is never written over: what it holds
  // would be lost.
  if (unreadable_) return platform::winerr::kInvalidAccess;
  return platform::WriteFileReplacing(Use(env), path_, Text());
}

std::string ProgramIni::Text() const {
  std::string text;
  for (const Line& line : lines_) text += line.text + "\n";
  return text;
}

std::optional<std::string> ProgramIni::Get(int company, std::string_view key) const {
  for (const Line& line : lines_) {
    if (line.company == company && !line.key.empty() && line.key == key) return line.value;
  }
  return std::nullopt;
}

int64_t ProgramIni::GetInt(int company, std::string_view key, int64_t fallback, int64_t min,
                           int64_t max) const {
  std::optional<std::string> v = Get(company, key);
  if (!v) return fallback;
  int64_t n = 0;
  const char* first = v->data();
  const char* last = first + v->size();
  auto [ptr, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || ptr != last || n < min || n > max) {
    damaged_ = true;
    return fallback;
  }
  return n;
}

void ProgramIni::Set(int company, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  for (Line& line : lines_) {
    if (line.company == company && line.key == key) {
      line.value = std::string(value);
      line.text = text;
      return;
    }
  }
  Line line;
  line.company = company;
  line.key = std::string(key);
  line.value = std::string(value);
  line.text = text;
  size_t n = lines_.size();
  size_t first = 0;
  while (first < n && lines_[first].company != company) ++first;
  if (first == n) {
    Line header;
    header.company = company;
    header.text = "[" + SectionName(company) + "]";
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(line));
    return;
  }
  // After the last line of the company's first section, before the blank
  // lines that close it.
  size_t end = first;
  while (end < n && lines_[end].company == company) ++end;
  while (end > first + 1 && Trim(lines_[end - 1].text).empty()) --end;
  lines_.insert(lines_.begin() + std::ptrdiff_t(end), std::move(line));
}

void ProgramIni::SetInt(int company, std::string_view key, int64_t value) {
  Set(company, key, std::to_string(value));
}

void ProgramIni::RemoveCompany(int company) {
  std::erase_if(lines_, [company](const Line& line) { return line.company == company; });
}

void ProgramIni::TakeCompany(int company, const ProgramIni& from) {
  RemoveCompany(company);
  for (const Line& line : from.lines_) {
    if (line.company == company) lines_.push_back(line);
  }
}

bool ProgramIni::HasCompany(int company) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [company](const Line& line) { return line.company == company; });
}

}  // namespace kv::data
