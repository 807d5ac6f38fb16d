// The desktop's programs as the strip's commands reach them: the opener
// started with one argument (a fake xdg-open first on PATH), the file
// manager asked over a private D-Bus session bus (a fake FileManager1
// service of ours on it).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/thumbs/DesktopShell.h"
#include "platform/Text.h"
#include "support/TestEnv.h"
#include "support/TestProgram.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A fake opener on PATH that writes each argument on a line of its log.
struct FakeOpener {
  FakeOpener() : folder(fs::path(tqtest::TestDir()) / "fake-opener"), log(folder / "log") {
    fs::create_directories(folder);
    fs::remove(log);
    const fs::path script = folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << log.string()
                          << ".part\"\nmv \"" << log.string() << ".part\" \"" << log.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", (folder.string() + ":" + savedPath).c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", savedPath.c_str(), 1); }
  // The arguments of the one run, once it has finished.
  std::string Arguments() {
    tqtest::PumpUntil([&] { return fs::exists(log); }, std::chrono::seconds(10));
    return Text(log);
  }
  fs::path folder, log;
  std::string savedPath;
};

TEST(DesktopShell, TheOpenerGetsTheWholePathAsOneArgumentAndNoShellSeesIt) {
  FakeOpener opener;
  const fs::path odd = fs::path(tqtest::TestDir()) / "a b" / "$(touch pwned) 'it''s' ; x.jpg";
  fs::create_directories(odd.parent_path());
  scanner::FreedesktopShell shell(QDBusConnection(QString()), "xdg-open");
  shell.Open(odd.wstring(), nullptr);
  EXPECT_EQ(opener.Arguments(), odd.string() + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(odd.parent_path() / "pwned"));
  // A name that looks like an option reaches it as a path.
  fs::remove(opener.log);
  shell.Open(L"-h.jpg", nullptr);
  EXPECT_EQ(opener.Arguments(), (fs::current_path() / "-h.jpg").string() + "\n");
  // No such program: the caller hears of it.
  scanner::FreedesktopShell missing(QDBusConnection(QString()), "no-such-opener-anywhere");
  QString told;
  missing.Open(odd.wstring(), [&told](const QString& reason) { told = reason; });
  EXPECT_FALSE(told.isEmpty());
}

// A FileManager1 service that records the calls it answers.
struct FakeFileManager : QDBusVirtualObject {
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != "org.freedesktop.FileManager1") return false;
    calls.push_back(message.member() + " " + message.arguments().value(0).toStringList().join(",") + " [" +
                    message.arguments().value(1).toString() + "]");
    QDBusConnection(connection).send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
  std::vector<QString> calls;
};

// A session bus of our own: no service files, so nothing is started on it.
struct PrivateBus {
  PrivateBus() {
    const fs::path config = fs::path(tqtest::TestDir()) / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=" << tqtest::TestDir()
                          << "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
    daemon.emplace(std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + config.string()},
                   tqtest::TestProgram::Output::kPipe);
    if (!daemon->Started()) return;
    address = QString::fromStdString(daemon->ReadLine(std::chrono::seconds(10))).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
    daemon.reset();
  }
  QDBusConnection Connect(const QString& name) {
    names.push_back(name);
    return QDBusConnection::connectToBus(address, name);
  }
  std::optional<tqtest::TestProgram> daemon;
  QString address;
  std::vector<QString> names;
};

TEST(DesktopShell, TheFileManagerIsAskedForTheFileUriAndTheFolderOpensWhenNoneAnswers) {
#if defined(__SANITIZE_THREAD__)
  // Qt's D-Bus thread hands messages over inside libdbus and QtCore, which
  // are not instrumented: ThreadSanitizer reports their hand-overs as races.
  GTEST_SKIP() << "Qt's D-Bus thread is not instrumented for ThreadSanitizer";
#endif
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  QDBusConnection service = bus.Connect("thumbs-file-manager");
  ASSERT_TRUE(service.isConnected());
  FakeFileManager fileManager;
  ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
  ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

  FakeOpener opener;
  scanner::FreedesktopShell shell(bus.Connect("thumbs-client"), "xdg-open");
  const fs::path file = fs::path(tqtest::TestDir()) / "scans" / "第 1 页.jpg";
  const std::wstring path = platform::Utf8ToWide(file.string());
  shell.ShowInFolder(path, nullptr);
  shell.ShowProperties(path, nullptr);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return fileManager.calls.size() == 2; }, std::chrono::seconds(10)));
  const QString uri = "file://" + QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(file.string()), "/"));
  EXPECT_EQ(fileManager.calls[0], "ShowItems " + uri + " []");
  EXPECT_EQ(fileManager.calls[1], "ShowItemProperties " + uri + " []");
  EXPECT_FALSE(fs::exists(opener.log));

  // Without a file manager on the bus, the folder itself is opened.
  service.unregisterService("org.freedesktop.FileManager1");
  shell.ShowInFolder(path, nullptr);
  EXPECT_EQ(opener.Arguments(), file.parent_path().string() + "\n");
  // And for the properties too.
  fs::remove(opener.log);
  shell.ShowProperties(path, nullptr);
  EXPECT_EQ(opener.Arguments(), file.parent_path().string() + "\n");
}

}  // namespace
}  // namespace scannertest
