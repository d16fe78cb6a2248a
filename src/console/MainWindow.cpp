#include "console/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "console/AboutDialog.h"
#include "console/ConnectionEditor.h"
#include "console/DatasetModel.h"
#include "console/DefinitionsSetup.h"
#include "console/DesktopNotifier.h"
#include "console/GridView.h"
#include "console/HotKey.h"
#include "console/LanguageFile.h"
#include "console/LedgerColumn.h"
#include "console/ListEdits.h"
#include "console/ListLoader.h"
#include "console/ListSetup.h"
#include "console/MessageBox.h"
#include "console/MessagePane.h"
#include "console/NumberFlag.h"
#include "console/PartsColumn.h"
#include "console/ReportView.h"
#include "console/Ribbon.h"
#include "console/RibbonGroup.h"
#include "console/StatusAlerts.h"
#include "console/StatusFigures.h"
#include "console/StatusLabel.h"
#include "console/UiTexts.h"
#include "core/Errors.h"
#include "core/HeadlessPanel.h"
#include "core/SmsParts.h"
#include "engine/Texts.h"
#include "settings/AppSettings.h"
#include "store/DataModule.h"

// Resources of a static library are registered by hand.
static void initIcons() { Q_INIT_RESOURCE(icons); }

namespace {
const QString kTitle = QStringLiteral("Telvora");

enum class Kind { Large, LargeToggle, Small, SmallToggle };

struct CommandDef {
    const char* name;
    const char* group;
    Kind kind;
    QStringView caption;
    QStringView hint;  // empty: the caption
    const char* key;
    const char* themeIcon;
    const char* fallbackIcon;
};

// The ribbon's commands, group by group, left to right. Language files key
// their captions and hints by the commands' names.
constexpr CommandDef kCommands[] = {
    {"LBTemizle", "grpSmsIslemleri", Kind::Large, u"Listeyi Göster", u"", "F5", "view-refresh",
     "refresh"},
    {"sbYeni", "grpSmsIslemleri", Kind::Large, u"&Yeni", u"F2 : Gönder", "F2", "document-new",
     "new"},
    {"SBKaydet", "grpSmsIslemleri", Kind::Large, WindowTexts::kSave.turkish, u"", "Ctrl+F2",
     "document-save", "save"},
    {"btnYenidenGonder", "grpSmsIslemleri", Kind::Small, u"Yeniden Gönder",
     u"Bekletilen satırları yeniden gönder", "Ctrl+R", "mail-send", "start"},
    // Its caption follows the engine's state.
    {"btnTarama", "grpFiltre", Kind::LargeToggle, Texts::kCaptionStart.turkish, u"", "",
     "media-playback-start", "start"},
    {"dxBarButton2", "grpFiltre", Kind::Small, u"SMS Durum Kontrol", u"", "", "mail-send-receive",
     "poll"},
    {"btnMesajlar", "grpProgram", Kind::LargeToggle, u"Mesajlar", u"Mesaj Paneli", "F9",
     "dialog-information", "poll"},
    {"LBKapat", "grpProgram", Kind::Large, WindowTexts::kClose.turkish, u"Programı Kapatır", "F11",
     "application-exit", "exit"},
    {"SBAyar", "grpTanimlar", Kind::Large, u"Genel Ayarlar", u"", "", "preferences-system",
     "settings"},
    {"sbOtelBaglanti", "grpTanimlar", Kind::Large, u"DB Bağlantısı", kConnectionTitle.turkish, "",
     "network-server", "database"},
    {"sbGorevler", "grpTanimlar", Kind::Large, u"Otomatik Gorevler", u"", "", "x-office-calendar",
     "jobs"},
    {"btnStdAktif", "grpTanimlar", Kind::SmallToggle, u"Açılışta tarama aktif başlasın", u"", "",
     "system-run", "autostart"},
    {"btnfilitre", "grpTanimlar", Kind::SmallToggle, u"Listede Filitreleme Aktif", u"", "",
     "edit-find", "filter"},
    {"sbHakkinda", "grpYardim", Kind::Large, WindowTexts::kAbout.turkish,
     u"Sürüm, ayar dosyası, veritabanı", "F1", "help-about", "about"},
};

struct GroupDef {
    const char* name;
    int page;
    const char16_t* caption;
    bool right;
};

constexpr GroupDef kGroups[] = {
    {"grpSmsIslemleri", 0, u"SMS  İşlemleri", false},
    {"grpFiltre", 0, u"Filtre", false},
    {"grpProgram", 0, u"Program", false},
    {"grpTanimlar", 1, u"Tanımlar", false},
    {"grpGorunum", 1, u"Görünüm", true},
    {"grpYardim", 2, u"Yardım", false},
};

QIcon commandIcon(const char* theme, const char* fallback) {
    return QIcon::fromTheme(QString::fromLatin1(theme),
                            QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(fallback))));
}

MessageLog::Level levelOf(ReportKind kind) {
    switch (kind) {
        case ReportKind::Error:
            return MessageLog::Level::Error;
        case ReportKind::Message:
            return MessageLog::Level::Warning;
        default:
            return MessageLog::Level::Information;
    }
}

void OpenInNotepad(const QString& path) {
    // The desktop's editor for the file, not waited for; a failure is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
}  // namespace

MainWindow::MainWindow(DataModule& fdm, EngineThread& engine, QWidget* parent)
    : QMainWindow(parent), fdm_(fdm), engine_(engine), log_(std::make_unique<HeadlessPanel>()) {
    initIcons();
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(kTitle);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    buildRibbon();
    buildList();
    buildStatusBar();
    connectEngine();
    placeOnScreen();
    hotKey_ = new HotKey(this);
    connect(hotKey_, &HotKey::pressed, this, [this] {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
    });
    // Said once: otherwise nothing tells the operator the key is dead.
    if (!hotKey_->grab() && QGuiApplication::platformName() == u"xcb")
        addLine(MessageLog::Level::Warning, WindowTexts::kHotKeyTaken.text());
    setUpDefinitions(parts(), fdm_);
}

MainWindow::~MainWindow() = default;

WindowParts MainWindow::parts() {
    WindowParts p;
    p.window = this;
    p.ribbon = ribbon_;
    p.grid = grid_;
    p.listModel = listModel_;
    p.listTabs = tabDurum_;
    p.listSplitter = splitter_;
    p.ribbonGroup = [this](const QString& name) { return ribbonGroup(name); };
    p.setRibbonTabGuard = [this](std::function<bool(int)> guard) {
        setRibbonTabGuard(std::move(guard));
    };
    p.setJobsEditor = [this](std::function<void()> open) { setJobsEditor(std::move(open)); };
    return p;
}

// 925 by 565, centred, and never larger than the screen's free area (a large
// scale or font leaves less of it), so the whole window opens on the screen.
void MainWindow::placeOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return resize(925, 565);
    const QRect room = screen->availableGeometry();
    // Room for the window manager's frame and title.
    const QSize frame(16, 40);
    resize(QSize(925, 565).boundedTo(room.size() - frame).expandedTo(minimumSizeHint()));
    QPoint at =
        room.center() - QPoint((width() + frame.width()) / 2, (height() + frame.height()) / 2);
    move(std::max(at.x(), room.left()), std::max(at.y(), room.top()));
}

void MainWindow::buildRibbon() {
    ribbon_ = new Ribbon(centralWidget());
    ribbon_->setObjectName(QStringLiteral("DorvaneRibbon"));
    ribbon_->addPage(QStringLiteral("RTabIslemler"), QStringLiteral("İşlemler"));
    ribbon_->addPage(QStringLiteral("RTabTanimlar"), QStringLiteral("Tanımlamalar"));
    ribbon_->addPage(QStringLiteral("RTabYardim"), QStringLiteral("Yardım"));
    for (const GroupDef& g : kGroups) {
        const QString name = QString::fromLatin1(g.name);
        const QString caption = QString::fromUtf16(g.caption);
        if (g.right)
            ribbon_->addGroupRight(g.page, name, caption);
        else
            ribbon_->addGroup(g.page, name, caption);
    }
    for (const CommandDef& c : kCommands) {
        auto* a = new QAction(commandIcon(c.themeIcon, c.fallbackIcon), c.caption.toString(), this);
        a->setObjectName(QString::fromLatin1(c.name));
        a->setToolTip((c.hint.isEmpty() ? c.caption : c.hint).toString());
        a->setShortcut(QKeySequence(QString::fromLatin1(c.key)));
        a->setCheckable(c.kind == Kind::LargeToggle || c.kind == Kind::SmallToggle);
        addAction(a);  // shortcuts work whatever the ribbon page shows
        const bool large = c.kind == Kind::Large || c.kind == Kind::LargeToggle;
        RibbonGroup* group = ribbonGroup(QString::fromLatin1(c.group));
        group->addAction(a, large ? RibbonGroup::Size::Large : RibbonGroup::Size::Small);
        if (a->objectName() == u"btnTarama") {
            // 100 wide, wider where the longer caption needs it.
            group->findChild<QWidget*>(QStringLiteral("btnTaramaButton"))->setMinimumWidth(100);
            lblSure_ = new QLabel;  // the engine's state words it
            lblSure_->setObjectName(QStringLiteral("LBLSure"));
            group->addWidget(lblSure_);
        }
    }
    ribbon_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    centralWidget()->layout()->addWidget(ribbon_);

    connect(command("LBTemizle"), &QAction::triggered, this, &MainWindow::reloadList);
    connect(command("sbYeni"), &QAction::triggered, this, &MainWindow::addMessage);
    connect(command("SBKaydet"), &QAction::triggered, this, &MainWindow::saveEdits);
    // Toggles act on the state change: a key, a click and an accessibility tool alike.
    connect(command("btnTarama"), &QAction::toggled, this, &MainWindow::setSending);
    connect(command("dxBarButton2"), &QAction::triggered, this, &MainWindow::pollDeliveryNow);
    connect(command("LBKapat"), &QAction::triggered, this, &QWidget::close);
    connect(command("SBAyar"), &QAction::triggered, this, &MainWindow::openSettingsFile);
    connect(command("sbOtelBaglanti"), &QAction::triggered, this, &MainWindow::editConnection);
    connect(command("sbGorevler"), &QAction::triggered, this, [this] {
        if (jobsEditor_) run(jobsEditor_);
    });
    command("sbGorevler")->setEnabled(false);
    connect(command("sbHakkinda"), &QAction::triggered, this,
            [this] { showAbout(fdm_.settings(), appliedLanguageFile(), this); });
    connect(command("btnStdAktif"), &QAction::toggled, this,
            [this](bool pressed) { engine_.setAutoStart(pressed); });
    connect(command("btnMesajlar"), &QAction::toggled, this, &MainWindow::toggleMessagePane);
    connect(command("btnYenidenGonder"), &QAction::triggered, this, &MainWindow::releaseHeldRows);
}

void MainWindow::buildList() {
    tabDurum_ = new QTabBar(centralWidget());
    tabDurum_->setObjectName(QStringLiteral("TabDurum"));
    // The tabs' names, for language files.
    tabDurum_->setTabData(tabDurum_->addTab(QStringLiteral("Gönderilecekler")),
                          QStringLiteral("TabGonderilecekler"));
    tabDurum_->setTabData(tabDurum_->addTab(QStringLiteral("Gönderilmişler")),
                          QStringLiteral("TabGonderilmisler"));
    tabDurum_->setStyleSheet(QStringLiteral("QTabBar::tab { width: 200px; height: 26px; }"));
    tabDurum_->setFixedHeight(32);
    tabDurum_->setDrawBase(false);
    connect(tabDurum_, &QTabBar::currentChanged, this, &MainWindow::switchListPage);
    centralWidget()->layout()->addWidget(tabDurum_);

    listModel_ = new DatasetModel(fdm_.messages, this);
    parts_ = new PartsColumn(fdm_, *listModel_, this);
    ledger_ = new LedgerColumn(*listModel_, this);
    new NumberFlag(fdm_, *listModel_, this);
    grid_ = new GridView(centralWidget());
    grid_->setObjectName(QStringLiteral("dbg"));
    grid_->setDatasetModel(listModel_);
    loader_ = new ListLoader(fdm_, *listModel_, *grid_, this);
    connect(loader_, &ListLoader::loaded, this, &MainWindow::refreshLedger);
    connect(loader_, &ListLoader::failed, this, &MainWindow::showError);
    splitter_ = new QSplitter(Qt::Vertical, centralWidget());
    splitter_->setObjectName(QStringLiteral("ListSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(grid_);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(splitter_, 1);
    grid_->setFilterRowHost(centralWidget());
    connect(command("btnfilitre"), &QAction::toggled, grid_, &GridView::setFilterRowVisible);
    connect(grid_, &GridView::messageTyped, this, &MainWindow::showPartsOfTyped);
    setUpMessageList(parts(), fdm_);
    addReportTab(parts(), fdm_);
    buildMessagePane();
}

void MainWindow::buildMessagePane() {
    pane_ = new MessagePane(splitter_);
    splitter_->addWidget(pane_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);
    pane_->hide();
    connect(pane_, &MessagePane::newLine, this,
            [this](MessageLog::Level level, const QString& text) {
                // The first error of a kind after a clean tick, where a desktop can show it.
                if (level != MessageLog::Level::Error || notified_.contains(text)) return;
                notified_.insert(text);
                DesktopNotifier::notify(kTitle, text);
            });
}

// Held rows and unseen errors first, where they are seen and never cut; then
// the status, which ends in "…" when too long; the sending state as wide as
// its text; the figures, which leave out whole figures rather than cut one.
void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("RStatusBar"));
    bar->setFixedHeight(23);
    bar->setSizeGripEnabled(false);
    alerts_ = new StatusAlerts(bar);
    bar->addWidget(alerts_);
    connect(alerts_, &StatusAlerts::openPaneRequested, this,
            [this] { command("btnMesajlar")->setChecked(true); });
    connect(pane_, &MessagePane::unseenErrorsChanged, alerts_, &StatusAlerts::setUnseenErrors);
    statusPanel_ = new StatusLabel(QStringLiteral("Mesaj"), bar);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel0"));
    statusPanel_->setMinimumWidth(200);
    bar->addWidget(statusPanel_, 1);
    progBar_ = new QProgressBar(bar);
    progBar_->setObjectName(QStringLiteral("progBar"));
    progBar_->setTextVisible(false);
    // A busy bar draws no text of its own; the state text lies over it, and
    // the bar is as wide as that text in the language shown.
    progBar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    progText_ = new QLabel(progBar_);
    progText_->setObjectName(QStringLiteral("progBarText"));
    progText_->setAlignment(Qt::AlignCenter);
    auto* overlay = new QHBoxLayout(progBar_);
    overlay->setSizeConstraint(QLayout::SetMinimumSize);
    overlay->setContentsMargins(10, 0, 10, 0);
    overlay->addWidget(progText_);
    bar->addWidget(progBar_);
    figures_ = new StatusFigures(bar);
    bar->addWidget(figures_);
}

QString MainWindow::unseenErrorsText() const { return alerts_->unseenErrorsText(); }

void MainWindow::toggleMessagePane(bool shown) { pane_->setVisible(shown); }

void MainWindow::connectEngine() {
    connect(&engine_, &EngineThread::stateChanged, this, &MainWindow::showSendingState);
    connect(&engine_, &EngineThread::report, this, &MainWindow::onEngineReport);
    connect(&engine_, &EngineThread::commandFailed, this, &MainWindow::showError);
    connect(&engine_, &EngineThread::started, this, [this](bool, int pending) {
        pending_ = pending;
        updateFigures();
    });
    connect(&engine_, &EngineThread::tickStarted, this, &MainWindow::onTickStarted);
    connect(&engine_, &EngineThread::tickFinished, this, &MainWindow::onTickFinished);
    connect(&engine_, &EngineThread::listLoaded, this, &MainWindow::onListLoaded);
    connect(&engine_, &EngineThread::rowMarked, this, &MainWindow::onRowMarked);
    connect(&engine_, &EngineThread::released, this, &MainWindow::onReleased);
    connect(&engine_, &EngineThread::callWaiting, this, &MainWindow::onCallWaiting);
    // Once a second while a call waits; a call that answers within it shows nothing.
    callTimer_.setInterval(1000);
    connect(&callTimer_, &QTimer::timeout, this, &MainWindow::showCallWaiting);
    showSendingState(engine_.state());
}

QAction* MainWindow::command(const QString& name) const { return findChild<QAction*>(name); }

RibbonGroup* MainWindow::ribbonGroup(const QString& name) const { return ribbon_->group(name); }

void MainWindow::setJobsEditor(std::function<void()> open) {
    jobsEditor_ = std::move(open);
    command("sbGorevler")->setEnabled(bool(jobsEditor_));
}

void MainWindow::setRibbonTabGuard(std::function<bool(int)> guard) {
    ribbon_->setTabGuard(std::move(guard));
}

QString MainWindow::statusText() const { return statusPanel_->text(); }
QString MainWindow::progressText() const { return progText_->text(); }
bool MainWindow::progressRunning() const { return progBar_->maximum() == 0; }
QString MainWindow::figuresText() const {
    const QString held = alerts_->heldText();
    return held.isEmpty() ? figures_->text() : held + QStringLiteral(" | ") + figures_->text();
}

// --- operator panel ---

void MainWindow::setStatusText(const QString& text) { showStatus(ShownText::plain(text)); }

void MainWindow::showStatus(const ShownText& text) {
    status_ = text;
    statusPanel_->setStatus(text);
}

// The window's own commands answer with a box; the engine's reports never do.
void MainWindow::showMessage(const QString& text) {
    MessageBox::information(this, applicationTitle(), text);
}

void MainWindow::showError(const QString& text) {
    log_->showError(text);
    MessageBox::error(this, applicationTitle(), standardErrorText(text));
}

void MainWindow::setLogStreams(std::FILE* out, std::FILE* err) {
    log_ = std::make_unique<HeadlessPanel>(out, err);
}

// Written as the headless run writes: information to standard output,
// warnings and errors to standard error (the journal's priorities under systemd).
void MainWindow::addLine(MessageLog::Level level, const QString& text) {
    pane_->add(level, text);
    switch (level) {
        case MessageLog::Level::Error:
            log_->showError(text);
            break;
        case MessageLog::Level::Warning:
            log_->showMessage(text);
            break;
        default:
            log_->progress(text);
            break;
    }
}

void MainWindow::onEngineReport(ReportKind kind, const QString& text) {
    if (kind == ReportKind::Status) {
        setStatusText(text);
        log_->setStatusText(text);
        return;
    }
    if (kind == ReportKind::Progress) setStatusText(text);
    noteTickMessage(levelOf(kind), text);
    // A refused or lost row changed the ledger: its column says so now, not after the tick.
    if (inTick_ && kind != ReportKind::Progress) refreshLedger();
}

void MainWindow::noteTickMessage(MessageLog::Level level, const QString& text) {
    addLine(level, text);
    if (level == MessageLog::Level::Information) return;
    // What a tick reports stands in the figures until a tick runs clean.
    if (inTick_) ++tickErrors_;
    lastError_ = text;
    updateFigures();
}

bool MainWindow::run(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        showError(errorText(e));
        return false;
    }
}

// --- close ---

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!shuttingDown_ && !ConfirmBox(this, WindowTexts::kConfirmClose.text())) {
        event->ignore();
        return;
    }
    shuttingDown_ = true;
    // The row in flight is finished and marked (or its call ended after its grace).
    engine_.shutdown(std::chrono::milliseconds(4500));
    hotKey_->release();
    event->accept();
}

void MainWindow::engineStarted() {
    run([this] { fdm_.loadSettings(); });
    setUpMessageList(parts(), fdm_);  // the text and phone fields are the settings' now
    parts_->refresh();
    reopenList();
    readTodaysSends();
}

void MainWindow::shutDown() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    close();
}

// --- commands ---

// Read on the reader thread; the list shown stays usable meanwhile, and the
// ledger column follows once the rows are in place.
void MainWindow::reopenList(bool clear) {
    // Edits are written on the window's own connection: a replaced file is opened anew there too.
    if (fdm_.db.sqliteFileReplaced()) fdm_.db.close();
    loader_->reload(clear);
}

// Why rows wait, after anything that may have changed it; a ledger that
// cannot be read leaves the column empty and says so in the pane.
void MainWindow::refreshLedger() {
    loader_->reader().readLedger(fdm_.settings(), [this](ListReader::LedgerResult read) {
        if (!read.error.isEmpty()) addLine(MessageLog::Level::Warning, read.error);
        ledger_->setEntries(std::move(read.entries));
        grid_->widenDerivedColumns();
        command("btnYenidenGonder")->setEnabled(ledger_->heldCount() > 0);
        updateFigures();
    });
}

// "Bugün" from the database (LOG rows of today), so a restart does not start it at 0.
void MainWindow::readTodaysSends() {
    loader_->reader().readToday(fdm_.settings(), parts_->turkishShift(),
                                [this](ListReader::TodayResult read) {
                                    if (!read.error.isEmpty())
                                        addLine(MessageLog::Level::Warning, read.error);
                                    if (!read.known) return;
                                    sentDay_ = read.day;
                                    sentToday_ = read.sends;
                                    partsToday_ = read.parts;
                                    updateFigures();
                                });
}

void MainWindow::releaseHeldRows() {
    QStringList keys = ledger_->heldKeys(grid_->selectedDatasetRows());
    if (keys.isEmpty()) {
        const int held = ledger_->heldCount();
        if (held == 0) {
            showStatus({Texts::kNoneHeld});
            return;
        }
        if (!ConfirmBox(this, Texts::kReleaseAll.text({QString::number(held)}))) return;
        // Every held row, read into the list or not.
        keys = ledger_->heldKeys();
    }
    engine_.releaseHeld(keys);
}

// While a message is typed: what is left of its last part, and its parts.
void MainWindow::showPartsOfTyped(const QString& text) {
    const SmsParts parts = countSmsParts(text, parts_->turkishShift());
    showStatus({Texts::kPartsLeft,
                {QString::number(parts.left), QString::number(parts.parts),
                 smsEncodingName(parts.encoding)}});
}

// A provider call began (its row's key) or ended (empty).
void MainWindow::onCallWaiting(const QString& key) {
    callKey_ = key;
    if (!key.isEmpty()) {
        callClock_.start();
        callTimer_.start();
        return;
    }
    callTimer_.stop();
    if (ledger_->waitingKey().isEmpty()) return;
    ledger_->setWaiting(QString(), 0);
    // The status the wait covered comes back unless something newer replaced it.
    if (status_ == callStatus_) showStatus(statusBeforeCall_);
}

void MainWindow::showCallWaiting() {
    if (callKey_.isEmpty()) return;
    if (ledger_->waitingKey() != callKey_) statusBeforeCall_ = status_;
    const int seconds = int(callClock_.elapsed() / 1000);
    ledger_->setWaiting(callKey_, seconds);
    grid_->widenDerivedColumns();  // the count grows: the cell is read whole
    callStatus_ = {WindowTexts::kCallWaiting, {callKey_, QString::number(seconds)}};
    showStatus(callStatus_);
}

void MainWindow::onReleased(const QStringList& keys) {
    showStatus({Texts::kReleased, {QString::number(keys.size())}});
    refreshLedger();
}

void MainWindow::reloadList() {
    if (settlePendingEdit(this, *grid_, *listModel_)) reopenList();
}

// Sending stops (the engine's cycle ends after its row); the new row is
// pending (status 0) so it shows in the pending tab and goes out once sending
// runs again.
void MainWindow::addMessage() {
    const bool wasSending = engine_.state().sendingOn;
    engine_.stopSending();
    // A list never read is read first, on the reader thread; the row follows.
    loader_->whenOpen([this, wasSending] { appendMessage(wasSending); });
}

void MainWindow::appendMessage(bool wasSending) {
    const bool added = run([this] {
        fdm_.messages.append();
        fdm_.messages.setValue(fdm_.settings().statusField, 0);
    });
    if (!added) return;
    // Said where it stays in sight until sending is started again.
    if (wasSending) {
        stoppedForNew_ = true;
        showSendingState(engine_.state());
        showStatus({ListEditTexts::kStoppedForNewStatus});
    }
    // The number first: what is typed at once goes to the phone's cell.
    grid_->focusField(fdm_.messages.recNo(), fdm_.settings().phoneField);
}

void MainWindow::saveEdits() {
    grid_->commitEditor();
    listModel_->post();
    updateFigures();
}

void MainWindow::setSending(bool pressed) {
    if (pressed) {
        stoppedForNew_ = false;
        engine_.startSending();
    } else {
        engine_.stopSending();
    }
}

void MainWindow::pollDeliveryNow() { engine_.pollNow(); }

void MainWindow::openSettingsFile() { OpenInNotepad(fdm_.settings().iniPath); }

void MainWindow::editConnection() {
    ConnectionEditor editor(fdm_.settings(), this);
    MessageBox::exec(editor);
    editor.apply();
}

void MainWindow::switchListPage(int index) {
    // The report follows on its own; back from it, the list is as it was.
    const int listIndex = fdm_.listPage() == DataModule::ListPage::Pending ? 0 : 1;
    if (isReportTab(*tabDurum_, index) || index == listIndex) return;
    if (engine_.state().sendingOn) {
        const QSignalBlocker block(tabDurum_);
        tabDurum_->setCurrentIndex(fdm_.listPage() == DataModule::ListPage::Pending ? 0 : 1);
        showStatus({Texts::kStopFirst});
        QWidget::repaint();
        return;
    }
    if (!settlePendingEdit(this, *grid_, *listModel_)) {
        const QSignalBlocker block(tabDurum_);
        tabDurum_->setCurrentIndex(listIndex);
        return;
    }
    showStatus({index == 0 ? WindowTexts::kPendingOpened : WindowTexts::kArchiveOpening});
    fdm_.setListPage(index == 0 ? DataModule::ListPage::Pending : DataModule::ListPage::Sent);
    reopenList(true);
}

// --- engine state on screen ---

void MainWindow::showSendingState(const EngineState& state) {
    QAction* tarama = command("btnTarama");
    const QSignalBlocker block(tarama);
    tarama->setChecked(state.sendingOn);
    setLocalizedText(tarama, state.caption);
    const bool running = state.progressText.def == Texts::kRunning;
    tarama->setIcon(running ? commandIcon("media-playback-stop", "stop")
                            : commandIcon("media-playback-start", "start"));
    // The bar moves only while a cycle runs: an idle window costs nothing.
    progBar_->setRange(0, inTick_ ? 0 : 1);
    progBar_->setValue(running ? 1 : 0);
    const bool noted = stoppedForNew_ && !state.sendingOn;
    setLocalizedText(progText_,
                     noted ? ShownText{ListEditTexts::kStoppedForNew} : state.progressText);
    setLocalizedToolTip(progBar_,
                        noted ? ShownText{ListEditTexts::kStoppedForNewStatus} : ShownText{});
    setLocalizedText(lblSure_, state.intervalLabel);
    setLocalizedToolTip(lblSure_, state.intervalLabel);
    {
        const QSignalBlocker blockAuto(command("btnStdAktif"));
        command("btnStdAktif")->setChecked(state.autoStart);
    }
    if (!state.ticking)
        nextTick_ = {};
    else if (!nextTick_.isValid())
        nextTick_ = QDateTime::currentDateTime().addMSecs(state.intervalMs);
    updateFigures();
}

void MainWindow::onTickStarted() {
    inTick_ = true;
    tickErrors_ = 0;
    progBar_->setRange(0, 0);
}

void MainWindow::onTickFinished(bool ok, int pending) {
    inTick_ = false;
    pending_ = pending;
    const EngineState& state = engine_.state();
    progBar_->setRange(0, 1);
    lastCycle_ = QDateTime::currentDateTime();
    nextTick_ = state.ticking ? lastCycle_.addMSecs(state.intervalMs) : QDateTime();
    if (ok && tickErrors_ == 0) {
        lastError_.clear();
        notified_.clear();
    }
    refreshLedger();
    readTodaysSends();
}

// The engine read the pending rows anew: the pending tab follows when it
// shows something else and no edit is under way.
void MainWindow::onListLoaded(int count) {
    if (fdm_.listPage() != DataModule::ListPage::Pending) return;
    if (fdm_.messages.state() != Dataset::State::Browse && fdm_.messages.isOpen()) return;
    if (fdm_.messages.isOpen() && loader_->pendingTotal() == count) return;
    reopenList();
}

void MainWindow::onRowMarked(const QString& key) {
    const QDate today = QDate::currentDate();
    if (sentDay_ != today) {
        sentDay_ = today;
        sentToday_ = 0;
        partsToday_ = 0;
    }
    ++sentToday_;
    if (pending_ > 0) --pending_;
    const int row = fdm_.messages.isOpen() ? listModel_->rowOfKey(key) : -1;
    // A row the list does not hold yet counts as the one part every message costs.
    partsToday_ += row >= 0 ? parts_->partsOf(row) : 1;
    if (row >= 0) {
        listModel_->setRowMarked(row, true);
        grid_->showRow(row);
    }
    updateFigures();
}

void MainWindow::updateFigures() {
    if (sentDay_ != QDate::currentDate()) sentToday_ = partsToday_ = 0;
    figures_->setFigures({pending_, sentToday_, partsToday_, lastCycle_, nextTick_, lastError_});
    alerts_->setHeld(ledger_->heldCount());
}
