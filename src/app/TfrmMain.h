#pragma once

#include "app/TfrmMainUi.h"
#include "host/ResultView.h"
#include "host/TerminalRun.h"
#include "settings/SettingsFile.h"
#include "settings/TReader.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <exception>
#include <functional>
#include <memory>

namespace yoklama {
class QueuedView;
class RunWorker;
namespace platform {
class DataProtection;
class ControlFactory;
class AutomationFactory;
} // namespace platform

// Where the main window finds its settings and keys.
struct MainWindowOptions {
    QString settingsFile; // the INI file beside the executable
    QString exeFolder;    // default data and backup folder, with trailing separator
    std::shared_ptr<platform::DataProtection> protection;
    // How the operator is told about the settings file's warnings (terminals whose
    // password could not be read, a file that could not be read whole or that
    // changed on disk); empty: message boxes over the window, one per kind.
    std::function<void(const SettingsWarnings&)> warningSink;
    // Where terminal controls come from; empty: the controls registered on this
    // computer.
    std::shared_ptr<platform::ControlFactory> controls;
    // Where the conversion's spreadsheet application comes from; empty: the
    // automation servers registered on this computer.
    std::shared_ptr<platform::AutomationFactory> automation;
};

// The main window: terminal list, output settings, collection modes, log panel and
// the command buttons. Its handlers stay thin; the work is done in the core. The
// widgets come from TfrmMainUi, whose names the window's parts keep.
class TfrmMain : public QMainWindow, public ResultView, public TfrmMainUi {
    Q_OBJECT
public:
    explicit TfrmMain(MainWindowOptions options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    static constexpr const char* Title = "Yoklama - Terminal Kayıt Aktarımı";

    void LoadSettings();
    // Writes the settings unless the window may not write the file (see
    // saveRefusal()); then it writes nothing and says nothing more. A file that
    // changed on disk since it was loaded is not written either: that refusal is
    // thrown as SettingsFileChanged once, and from then on saves write nothing.
    void SaveSettings();
    // Why the window does not write its settings file in this session (a file
    // that loaded damaged or could not be read, or that changed on disk since it
    // was loaded); empty while it does.
    const QString& saveRefusal() const { return m_saveRefusal; }

    const TerminalTable& terminalTable() const { return m_table; }
    // The settings a run takes from the window's controls as it starts.
    RunSettings runSettings() const;
    // A run over what the controls hold now, reporting to this window.
    TerminalRun takeRun();

    // ResultView: where the runs show what they did.
    void setStatus(int index, const QString& text) override;
    QString status(int index) const;
    // The status text and the reason beside it, in the status cell.
    void reportResult(int index, const TerminalResult& result) override;
    void logLine(std::string_view line) override;
    void logErrorLine(std::string_view line) override;
    void logNoticeLine(std::string_view line) override;
    void clearLog() override;
    void warningBox(const QString& caption, const QString& text) override;
    void setCurrentRow(int gridRow) override;
    void pumpMessages() override;

    // Runs a command on the window's thread in the busy state over a run taken
    // as it starts (the conversion, which pumps messages itself): while it
    // runs, every command button, the add, edit and delete buttons and the
    // folder and file fields are disabled; they come back when it ends, also
    // when it throws.
    void runBusy(const std::function<void(TerminalRun&)>& command);
    // Starts a command on the worker thread, in the same busy state, over a run
    // taken now whose results reach the window through a channel; it returns
    // at once, and the state ends when the command has ended and the window
    // has shown all it reported. A terminal command's sequences run there:
    // the window only shows.
    void runInBackground(std::function<void(TerminalRun&, QueuedView&)> command);
    bool isBusy() const { return m_busy; }
    // The worker the terminal commands run on.
    const RunWorker& worker() const { return *m_worker; }

    // Handlers.
    void langSbYeniClick();
    void langSbDuzeltClick();
    void langSbSilClick();
    void cbSilClick();
    void cbTumKayitlarClick();
    void cbYeniKayitlarClick();
    void FormShow();
    void imgLogoDblClick();
    void langSbKayitlariAktarClick();
    void langSbSaatTarihAyarlaClick();
    void langFreeSbOpenDoorClick();
    void langSbYoneticiSilClick();
    void SbOkuClick();
    void sbYazClick();
    void langSbCsvDenDonusturClick();
    void sbCsvAcClick();
    void sbTxtAcClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    // Runs the handler, guarded, on the button's signal: its click, or a check
    // box's toggle.
    void wire(QAbstractButton* button, void (TfrmMain::*handler)(),
              void (QAbstractButton::*signal)(bool) = &QAbstractButton::clicked);
    QList<QToolButton*> lockedButtons() const;
    SettingsValues valuesFromControls() const;
    // Saves a changed terminal list and reads it back; see the definition.
    // statusFrom[i] is the old index of the terminal now at i (-1: new or changed).
    void commitTerminalList(TerminalTable table, std::vector<StoredPassword> passwords,
                            std::vector<int> statusFrom);
    // Writes every terminal of the table into the grid.
    void showTable();
    // Warnings are shown once no command runs: see the definition.
    void showHeldWarnings();
    void showBusyNotice();
    void lockForRun();
    void unlockAfterRun();
    void runEnded(const std::exception_ptr& error);
    // The widgets locked while a command runs.
    QList<QWidget*> lockedFields() const;
    bool FormCloseQuery();
    void FormClose();
    // Runs a handler so that no exception leaves it into the toolkit.
    void guarded(const std::function<void()>& handler);

    MainWindowOptions m_options;
    int m_desen = 1;
    TerminalTable m_table;
    std::vector<StoredPassword> m_passwords; // one per element of m_table
    bool m_hasWebAddress = false;
    bool m_shown = false;
    bool m_busy = false;
    // The run under way: the worker's, or the one runBusy runs here.
    std::shared_ptr<TerminalRun> m_activeRun;
    // The operator chose to stop the run and close: the window closes once it
    // has ended.
    bool m_closeAfterRun = false;
    bool m_closeConfirmed = false;
    bool m_runOnWorker = false;
    std::unique_ptr<RunWorker> m_worker;
    QString m_saveRefusal;
    std::string m_loadedFingerprint; // the file as the last load or save left it
    SettingsWarnings m_heldWarnings;
    QPointer<QMessageBox> m_busyNotice;
};

} // namespace yoklama
