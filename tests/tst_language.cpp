#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QStringEncoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "StoreFixture.h"
#include "console/LanguageFile.h"
#include "core/Cp1254.h"

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void dictionaryRenamesComponentsAndLabels_data();
    void dictionaryRenamesComponentsAndLabels();
    void nameWithoutFileChangesNothing_data();
    void nameWithoutFileChangesNothing();
    void selectorListsTheFolder();
};

namespace {
// Components of the kinds a main window has, under their object names.
struct Window {
    Window() {
        root.setObjectName(QStringLiteral("FMain"));
        auto* layout = new QVBoxLayout(&root);
        auto* ribbon = new QTabWidget(&root);
        layout->addWidget(ribbon);
        page(ribbon, "RTabIslemler", "İşlemler");
        page(ribbon, "RTabTanimlar", "Tanımlamalar");
        btnTarama = new QAction(QStringLiteral("Gönderimi Başlat"), &root);
        btnTarama->setObjectName(QStringLiteral("btnTarama"));
        btnTarama->setToolTip(QStringLiteral("Gönderimi Başlat"));
        LBLSure = new QLabel(QStringLiteral("Süre : 30 sn"), &root);
        LBLSure->setObjectName(QStringLiteral("LBLSure"));
        group = new QGroupBox(QStringLiteral("Filtre"), &root);
        group->setObjectName(QStringLiteral("grpFiltre"));
        tabs = new QTabBar(&root);
        tabs->addTab(QStringLiteral("Gönderilecekler"));
        tabs->setTabData(0, QStringLiteral("tabGonderilecekler"));
        timer = new QTimer(&root);
        timer->setObjectName(QStringLiteral("TimerSMS"));
    }
    void page(QTabWidget* ribbon, const char* name, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        ribbon->addTab(w, QString::fromUtf8(caption));
        pages << w;
    }
    QString pageCaption(int i) const {
        auto* ribbon = root.findChild<QTabWidget*>();
        return ribbon->tabText(ribbon->indexOf(pages[i]));
    }

    QWidget root;
    QList<QWidget*> pages;
    QAction* btnTarama;
    QLabel* LBLSure;
    QGroupBox* group;
    QTabBar* tabs;
    QTimer* timer;
};

QByteArray encode(const QString& text, const QByteArray& encoding) {
    if (encoding == "utf-16le") {
        QStringEncoder e(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(e.encode(text));
    }
    if (encoding == "cp1254") return Cp1254::encode(text);
    return text.toUtf8();
}

const QString kDictionary = QStringLiteral(
    "[Other]\n"
    "btnTarama=Wrong section\n"
    "[Dictionary]\n"
    "RTabIslemler=Gönderim İşleri\n"
    "btnTarama=Start sending\n"
    "btnTarama.Hint=Starts and stops sending\n"
    "NoSuchComponent=x\n"
    "LBLSure=\n"
    "TimerSMS=Timer\n"
    "grpfiltre=Filter\n"
    "tabGonderilecekler=Pending\n"
    "tSMSJOBSGOREVADI=Job name\n"
    "tsmsjobsaktif=Active\n"
    "tSMSJOBSNOSUCHFIELD=x\n");
}  // namespace

void TestLanguage::dictionaryRenamesComponentsAndLabels_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("utf-8") << QByteArray("utf-8");
    QTest::newRow("utf-16le with BOM") << QByteArray("utf-16le");
    QTest::newRow("windows-1254") << QByteArray("cp1254");
}

void TestLanguage::dictionaryRenamesComponentsAndLabels() {
    QFETCH(QByteArray, encoding);
    StoreFixture f;
    auto fdm = f.start();
    RecordingPanel panel;
    ScopedOperatorPanel scope(panel);
    QDir(f.dirPath()).mkdir(QStringLiteral("Lang"));
    const QString dir = f.dirPath() + QStringLiteral("/Lang");
    writeBytes(dir + QStringLiteral("/Deneme.lng"), encode(kDictionary, encoding));
    Window w;

    ApplyLanguage(QStringLiteral("Deneme"), &w.root, *fdm, dir);

    QCOMPARE(w.pageCaption(0), QStringLiteral("Gönderim İşleri"));
    QCOMPARE(w.pageCaption(1), QStringLiteral("Tanımlamalar"));
    QCOMPARE(w.btnTarama->text(), QStringLiteral("Start sending"));
    QCOMPARE(w.btnTarama->toolTip(), QStringLiteral("Starts and stops sending"));
    QCOMPARE(w.LBLSure->text(), QString());
    QCOMPARE(w.group->title(), QStringLiteral("Filter"));
    QCOMPARE(w.tabs->tabText(0), QStringLiteral("Pending"));
    QCOMPARE(w.timer->objectName(), QStringLiteral("TimerSMS"));
    const Dataset& jobs = fdm->tSMSJOBS;
    QCOMPARE(jobs.displayLabel(QStringLiteral("GOREVADI")), QStringLiteral("Job name"));
    QCOMPARE(jobs.displayLabel(QStringLiteral("AKTIF")), QStringLiteral("Active"));
    QCOMPARE(jobs.displayLabel(QStringLiteral("SELECTSQL")), QStringLiteral("Seçim Sorgusu"));
    QVERIFY(!jobs.knowsField(QStringLiteral("NOSUCHFIELD")));
    QVERIFY(panel.errors.isEmpty());
}

void TestLanguage::nameWithoutFileChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("no such file") << "Deutsch";
    QTest::newRow("empty entry") << "";
    QTest::newRow("path out of the folder") << "../Outside";
    QTest::newRow("absolute path") << "/tmp/Outside";
}

void TestLanguage::nameWithoutFileChangesNothing() {
    QFETCH(QString, name);
    StoreFixture f;
    auto fdm = f.start();
    QDir(f.dirPath()).mkdir(QStringLiteral("Lang"));
    writeBytes(f.dirPath() + QStringLiteral("/Outside.lng"),
               "[Dictionary]\nbtnTarama=Outside\ntSMSJOBSGOREVADI=Outside\n");
    Window w;
    ApplyLanguage(name, &w.root, *fdm, f.dirPath() + QStringLiteral("/Lang"));
    QCOMPARE(w.btnTarama->text(), QStringLiteral("Gönderimi Başlat"));
    QCOMPARE(fdm->tSMSJOBS.displayLabel(QStringLiteral("GOREVADI")), QStringLiteral("Görev Adı"));
}

void TestLanguage::selectorListsTheFolder() {
    QTemporaryDir dir;
    for (const char* file : {"Türkçe.lng", "English.lng", "notlar.txt"})
        writeBytes(dir.filePath(QString::fromUtf8(file)), "[Dictionary]\n");
    QCOMPARE(languageNames(dir.path()),
             QStringList({QString(), QStringLiteral("English"), QStringLiteral("Türkçe")}));
    QCOMPARE(languageNames(dir.filePath(QStringLiteral("missing"))), QStringList{QString()});
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
