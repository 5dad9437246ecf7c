// Single instance across processes: a second process is refused while the
// first runs, and starts normally once the first has been killed.
#include "gui/shell/single_instance.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class SingleInstanceTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir runtime_;
  QString probe_;

  QString Try(const QString& name) {
    QProcess p;
    p.start(probe_, {name, "try"});
    if (!p.waitForFinished(10000)) return "timeout";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

 private slots:
  void initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    probe_ = QCoreApplication::applicationDirPath() + "/instance_probe";
  }

  void secondProcessRefusedUntilFirstIsKilled() {
    QProcess holder;
    holder.start(probe_, {"QTN", "hold"});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(QString::fromUtf8(holder.readLine()).trimmed(), QString("first"));

    QCOMPARE(Try("QTN"), QString("second"));
    QCOMPARE(Try("OTHER"), QString("first"));  // another family name is not blocked

    holder.kill();  // SIGKILL: no clean-up runs, the system drops the lock
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(Try("QTN"), QString("first"));
  }

  // The program itself: a second start shows only the refusal and touches
  // no file; once the first has been killed the next start runs normally.
  void programRefusesSecondStart() {
    const QString program = KUNDVX64_PATH;
    QTemporaryDir home;
    auto env_for = [&](const QString& config) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("HOME", home.path());
      env.insert("XDG_CONFIG_HOME", home.path() + "/" + config);
      env.insert("XDG_RUNTIME_DIR", runtime_.path());
      env.insert("QT_QPA_PLATFORM", "offscreen");
      return env;
    };
    QProcess first;
    first.setProcessEnvironment(env_for("first"));
    first.start(program, {});
    QVERIFY(first.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(Try("QTN"), QString("second"), 20000);

    auto run_second = [&] {
      QProcess second;
      QProcessEnvironment env = env_for("second");
      env.insert("KUNDVX_EXIT_WHEN_SHOWN", "1");
      second.setProcessEnvironment(env);
      second.start(program, {});
      if (!second.waitForFinished(20000)) {
        second.kill();
        second.waitForFinished(5000);
        return "timeout: " + QString::fromUtf8(second.readAllStandardError());
      }
      return QString::fromUtf8(second.readAllStandardOutput()).trimmed();
    };
    QCOMPARE(run_second(), QString("refused"));
    QVERIFY(!QFileInfo::exists(home.path() + "/second"));  // no settings were made

    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(run_second(), QString("shown"));
    QVERIFY(QFileInfo::exists(home.path() + "/second/KundVX64/KundVX64.P64"));
  }

  void lockFileLivesInRuntimeFolder() {
    QCOMPARE(QString::fromStdString(kv::shell::SingleInstance::LockPath("QTN")),
             runtime_.path() + "/QTN");
  }

  void withoutRuntimeFolderUsesPrivateTmpFolder() {
    QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    std::string path = kv::shell::SingleInstance::LockPath("QTN");
    qputenv("XDG_RUNTIME_DIR", saved);
    QVERIFY(QString::fromStdString(path).startsWith("/tmp/"));
    std::string dir = path.substr(0, path.rfind('/'));
    struct stat st;
    QCOMPARE(stat(dir.c_str(), &st), 0);
    QCOMPARE(int(st.st_mode & 077), 0);
  }

  void sameProcessSecondHandleIsRefused() {
    kv::shell::SingleInstance a("INPROC");
    kv::shell::SingleInstance b("INPROC");
    QVERIFY(a.first());
    QVERIFY(!b.first());
  }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
