#include "gui/shell/editor_launcher.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace kv::shell {

namespace {

int StartProgram(const QString& program, const QStringList& args, const std::string& folder) {
  if (program.isEmpty()) return kStartNotFound;
  QFileInfo info(program);
  if (!info.exists()) return kStartNotFound;
  if (!info.isExecutable() || info.isDir()) return kStartBadProgram;
  QString dir = QString::fromStdString(folder);
  if (!dir.isEmpty() && !QFileInfo(dir).isDir()) return kStartPathNotFound;
  if (!QProcess::startDetached(program, args, dir)) return kStartBadProgram;
  return kStartOk;
}

// The Exec line of a desktop entry found in the data folders.
QString DesktopEntryExec(const QString& entry) {
  QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
  if (path.isEmpty()) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QTextStream in(&f);
  bool in_entry = false;
  while (!in.atEnd()) {
    QString line = in.readLine().trimmed();
    if (line.startsWith('[')) in_entry = line == "[Desktop Entry]";
    if (in_entry && line.startsWith("Exec=")) return line.mid(5);
  }
  return {};
}

// The desktop's default application for plain text, as a command.
std::vector<std::string> DefaultTextEditor() {
  QString mime_tool = QStandardPaths::findExecutable("xdg-mime");
  if (!mime_tool.isEmpty()) {
    QProcess p;
    p.start(mime_tool, {"query", "default", "text/plain"});
    if (p.waitForFinished(2000)) {
      QString entry = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
      if (!entry.isEmpty()) {
        std::vector<std::string> cmd = ExecLineCommand(DesktopEntryExec(entry).toStdString());
        if (!cmd.empty()) return cmd;
      }
    } else {
      p.kill();
      p.waitForFinished(1000);
    }
  }
  for (const char* name : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "xed",
                           "pluma", "featherpad", "leafpad"}) {
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return {found.toStdString()};
  }
  return {};
}

class SystemProgramStarter : public ProgramStarter {
 public:
  int Start(const std::string& program, const std::string& folder) override {
    if (program == kEditorProgram) {
      return StartProgram(QStandardPaths::findExecutable(kEditorProgram), {}, folder);
    }
    std::vector<std::string> cmd = DefaultTextEditor();
    if (cmd.empty()) return kStartNotFound;
    QString exe = QString::fromStdString(cmd[0]);
    if (!exe.contains('/')) exe = QStandardPaths::findExecutable(exe);
    QStringList args;
    for (size_t i = 1; i < cmd.size(); ++i) args << QString::fromStdString(cmd[i]);
    return StartProgram(exe, args, folder);
  }
};

std::string ZeroPad3(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

}  // namespace

ProgramStarter& SystemStarter() {
  static SystemProgramStarter starter;
  return starter;
}

std::string StartErrorText(int result) {
  switch (result) {
    case kStartNoResources:
      return "The system is out of memory or resources.";
    case kStartNotFound:
      return "The specified file was not found.";
    case kStartPathNotFound:
      return "The specified path was not found.";
    case kStartBadProgram:
      return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    default:
      return "okänt fel nummer " + ZeroPad3(result);
  }
}

std::optional<std::string> StartEditor(ProgramStarter& starter, const std::string& folder) {
  int result = starter.Start(kEditorProgram, folder);
  if (result >= 32) return std::nullopt;
  if (result == kStartNotFound || result == kStartPathNotFound) {
    result = starter.Start(kFallbackEditor, folder);
    if (result >= 32) return std::nullopt;
  }
  return "winexecfel: " + StartErrorText(result) + "\"notepad\"";
}

std::vector<std::string> ExecLineCommand(const std::string& exec) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, have = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        cur += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = true;
      have = true;
    } else if (c == ' ' || c == '\t') {
      if (have) out.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) out.push_back(cur);
  // Field codes stand for files and URLs to open; the editor starts empty.
  std::vector<std::string> cmd;
  for (const std::string& arg : out) {
    if (arg.size() == 2 && arg[0] == '%') continue;
    cmd.push_back(arg);
  }
  return cmd;
}

}  // namespace kv::shell
