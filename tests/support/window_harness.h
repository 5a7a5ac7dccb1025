#pragma once
// Builds the main window on a fixture test with a temporary TEST folder and a configuration
// written by the same code as izpit-setup.

#include "config/config_file.h"
#include "content/loader.h"
#include "support/test_platform.h"
#include "window/test_nach.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace izpit::testing {

inline QString fixturePath(const QString& name) {
    if (name.startsWith(u'/')) return name;
    return QStringLiteral(IZPIT_FIXTURES "/") + name;
}
inline QString shippedTest() {
    return QStringLiteral(IZPIT_SOURCE_DIR "/content/mnozhestva");
}

struct Harness {
    explicit Harness(DriveType type = DriveType::Fixed,
                     const QString& fixture = QStringLiteral("small"))
        : Harness(loadTestSource(fixturePath(fixture)), type) {}
    // On content loaded some other way (a packed program's).
    explicit Harness(LoadedContent loaded, DriveType type = DriveType::Fixed)
        : platform(type), content(std::move(loaded)) {
        EXPECT_TRUE(content.ok()) << content.faults.value(0).toString().toStdString();
        testCode = content.store.row(ListName::List_awtori, 0, CodeRow).toUpper();
        settings.code = testCode;
    }

    QString code() const { return testCode; }
    QString cfgPath() const { return platform.testFile(code() + QStringLiteral(".CFG")); }
    QString lockPath() const { return platform.testFile(code() + QStringLiteral(".0AS")); }

    void writeConfig() { writeBytes(cfgPath(), *izpit::writeConfig(settings)); }
    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // The window, built on first use.
    Test_Nach& window() {
        if (!win) win = std::make_unique<Test_Nach>(platform, content.store);
        return *win;
    }
    // Writes the configuration (unless told not to) and runs the start-up.
    bool start(bool withConfig = true) {
        if (withConfig) writeConfig();
        return window().Form_Load();
    }

    TestPlatform platform;
    LoadedContent content;
    ConfigSettings settings;
    QString testCode;
    std::unique_ptr<Test_Nach> win;
};

} // namespace izpit::testing
