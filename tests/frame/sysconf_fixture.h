#pragma once

// An enterprise signed in with the main window shown, for the settings window and the backup
// tests: its row in Mfcqv.dll, its data and log files, and the login context as the sign-in
// leaves it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QSqlQuery>

#include "Unit_mdi.h"
#include "Unit_sysconf.h"
#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "loginservice.h"
#include "scriptedmessageservice.h"
#include "settings.h"
#include "signedin.h"
#include "testprogramfolder.h"

class SettingsFixture : public ::testing::Test {
protected:
    static inline const QString taxId = signedin::taxId;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // A new enterprise as registered, before its first save.
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        ASSERT_TRUE(system().open(folder.file(QStringLiteral("Mfcqv.dll"))));
        ChosenScanType.clear();

        mw = signedin::showMainWindow();
    }

    void TearDown() override {
        if (frm_sysconf) {
            // Deleted, not closed: closing may ask about changes the test left on purpose.
            delete frm_sysconf->parentWidget();
        }
        mw.reset();
        dm.reset();
        m_system.reset();
        Clock::reset();
        Tfrm_sysconf::setPreScanHook({});
        Tfrm_sysconf::setScannerSourceHook({});
    }

    Connection& system() {
        if (!m_system) m_system = std::make_unique<Connection>(QStringLiteral("test_system"));
        return *m_system;
    }
    QString dataFile() const { return folder.file(QStringLiteral("data/") + taxId + QStringLiteral(".dat")); }

    // Opens the settings window as the main window's child.
    Tfrm_sysconf* openSettings() {
        auto* window = new Tfrm_sysconf;
        EXPECT_TRUE(window->isUsable());
        mw->addChild(window, 106, 86);
        QCoreApplication::processEvents();
        return window;
    }

    template <typename T>
    T* control(const char* name) {
        T* found = frm_sysconf->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QVariant column(const char* name) {
        return system().scalar(QStringLiteral("SELECT %1 FROM qvsys WHERE nsdjh = ?").arg(QLatin1String(name)),
                               {taxId});
    }
    // Every column of the enterprise's row, for checking that nothing changed.
    QVariantList row() {
        QSqlQuery q = system().exec(QStringLiteral("SELECT * FROM qvsys WHERE nsdjh = ?"), {taxId});
        QVariantList values;
        if (q.next()) {
            for (int i = 0; i < 17; ++i) values << q.value(i);
        }
        return values;
    }
    QStringList logRows() {
        QStringList rows;
        QSqlQuery q = dm->ADOConnection_rizi->exec(QStringLiteral("SELECT context FROM rizi ORDER BY rowid"));
        while (q.next()) rows << q.value(0).toString();
        return rows;
    }
    // The texts of the message boxes and questions shown, without the file dialogs.
    QStringList messageTexts() const {
        QStringList texts;
        for (const auto& shown : messages.shown()) {
            if (shown.kind == ScriptedMessageService::Shown::Message) texts << shown.text;
        }
        return texts;
    }
    ScriptedMessageService::Shown lastMessage() const {
        for (auto it = messages.shown().crbegin(); it != messages.shown().crend(); ++it) {
            if (it->kind == ScriptedMessageService::Shown::Message) return *it;
        }
        return {};
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_mdi> mw;

private:
    std::unique_ptr<Connection> m_system;
};
