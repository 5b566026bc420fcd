#include <functional>
#include <map>

#include <QTest>

#include "app/AppState.h"
#include "app/settings_catalogue.h"
#include "platform/ini_file.h"
#include "platform/text_codec.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

template<typename T> QVariant variantOf(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariant styleOf(std::optional<Settings::ViewStyle> style)
{
    return style ? QVariant(int(*style)) : QVariant();
}

// Every reader of the catalogue by name, its result as a QVariant (invalid for nullopt).
const std::map<QString, std::function<QVariant()>>& readers()
{
    using namespace Settings;
    static const std::map<QString, std::function<QVariant()>> table = {
        {"Version", [] { return QVariant(settingsVersion()); }},
        {"Col1", [] { return variantOf(columnWidth(1)); }},
        {"Col3", [] { return variantOf(columnWidth(3)); }},
        {"Col4", [] { return variantOf(columnWidth(4)); }},
        {"Col6", [] { return variantOf(columnWidth(6)); }},
        {"Col7", [] { return variantOf(columnWidth(7)); }},
        {"Col8", [] { return variantOf(columnWidth(8)); }},
        {"ws", [] { return variantOf(windowState()); }},
        {"x", [] { return variantOf(windowLeft()); }},
        {"y", [] { return variantOf(windowTop()); }},
        {"w", [] { return variantOf(windowWidth()); }},
        {"h", [] { return variantOf(windowHeight()); }},
        {"savset", [] { return QVariant(saveSettingsOption()); }},
        {"protren", [] { return QVariant(protocolRenamesOption()); }},
        {"secquest1", [] { return QVariant(securityQuestion(1)); }},
        {"secquest3", [] { return QVariant(securityQuestion(3)); }},
        {"ExpertMode", [] { return QVariant(expertMode()); }},
        {"CheckExistence", [] { return QVariant(checkExistence()); }},
        {"LoadEXIFDates", [] { return QVariant(loadExifDates()); }},
        {"RenameStyle", [] { return QVariant(renameStyle()); }},
        {"splash", [] { return QVariant(showSplash()); }},
        {"btnbarMain", [] { return QVariant(showMainToolbar()); }},
        {"btnbarScript", [] { return QVariant(showScriptToolbar()); }},
        {"PreviewSortKey", [] { return variantOf(previewSortKey()); }},
        {"PreviewSortOrder", [] { return variantOf(previewSortOrder()); }},
        {"PreviewStyle", [] { return styleOf(previewStyle()); }},
        {"PreviewGridLines", [] { return QVariant(previewGridLines()); }},
        {"PreviewImageSize", [] { return variantOf(previewImageSize()); }},
        {"letters", [] { return QVariant(letters()); }},
        {"lastpath", [] { return QVariant(lastPath()); }},
        {"lastfilter", [] { return QVariant(lastFilter()); }},
        {"lng", [] { return QVariant(languageName()); }},
        {"BackColor", [] { return QVariant(dialogBackColor()); }},
        {"ForeColor", [] { return QVariant(dialogForeColor()); }},
        {"chkAll", [] { return QVariant(openAllFiles()); }},
        {"chkSub", [] { return QVariant(openSubfolders()); }},
        {"DialogueStyle", [] { return QVariant(openDialogStyle()); }},
        {"ShowHiddenFiles", [] { return QVariant(showHiddenFiles()); }},
        {"Visible", [] { return QVariant(showAssistant()); }},
        {"Left", [] { return QVariant(assistantLeft()); }},
        {"Top", [] { return QVariant(assistantTop()); }},
        {"imgZoom", [] { return variantOf(imagePreviewPlacement().zoom); }},
        {"imgScrollV", [] { return variantOf(imagePreviewPlacement().scrollV); }},
        {"mp3LastPath", [] { return QVariant(exportLastPath(ExportKind::Mp3List)); }},
        {"exifOrder", [] { return QVariant(exportElementOrder(ExportKind::ExifList)); }},
        {"exifChecked", [] { return QVariant(exportElementChecked(ExportKind::ExifList)); }},
    };
    return table;
}

} // namespace

class TestSettingsCatalogue final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        clearIniCache();
        QVERIFY(m_dir.emplace().isValid());
        appState().strSettingsFile = m_dir->filePath("settings.zqp");
    }

    void readsEachKeyWithItsRule_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char* name, const char* contents, const char* reader, QVariant expected) {
            QTest::newRow(name) << QByteArray(contents) << QString(reader) << expected;
        };
        const QVariant unchanged;
        row("Version/stored", "[Main]\nVersion=3.1\n", "Version", "3.1");
        row("Col/stored 0 hides", "[Main]\nCol1=0\n", "Col1", 0);
        row("Col/1-3 missing", "", "Col3", 3000);
        row("Col/4-6 missing", "[Main]\nCol4=\n", "Col4", 1800);
        row("Col/negative counts as missing", "[Main]\nCol6=-5\n", "Col6", 1800);
        row("Col/7 missing", "", "Col7", 1400);
        row("Col/8 missing keeps design width", "", "Col8", unchanged);
        row("Col/8 stored", "[main]\ncol8=2500\n", "Col8", 2500);
        row("ws/maximised", "[Main]\nws=2\n", "ws", 2);
        row("ws/minimised ignored", "[Main]\nws=1\n", "ws", unchanged);
        row("ws/missing", "", "ws", unchanged);
        row("x/negative is a value", "[Main]\nx=-300\n", "x", -300);
        row("y/missing", "", "y", unchanged);
        row("w/10000 too narrow", "[Main]\nw=10000\n", "w", unchanged);
        row("w/wider", "[Main]\nw=10001\n", "w", 10001);
        row("h/7000 too low", "[Main]\nh=7000\n", "h", unchanged);
        row("h/higher", "[Main]\nh=9000\n", "h", 9000);
        row("savset/on", "[Settings]\nsavset=1\n", "savset", true);
        row("savset/missing off", "", "savset", false);
        row("protren/on", "[Settings]\nprotren=1\n", "protren", true);
        row("secquest/third on", "[Settings]\nsecquest3=1\n", "secquest3", true);
        row("secquest/first missing", "[Settings]\nsecquest3=1\n", "secquest1", false);
        row("ExpertMode/on", "[Settings]\nExpertMode=1\n", "ExpertMode", true);
        row("CheckExistence/on", "[Settings]\nCheckExistence=1\n", "CheckExistence", true);
        row("LoadEXIFDates/missing on", "", "LoadEXIFDates", true);
        row("LoadEXIFDates/off", "[Settings]\nLoadEXIFDates=0\n", "LoadEXIFDates", false);
        row("RenameStyle/copy", "[Settings]\nRenameStyle=2\n", "RenameStyle", 2);
        row("RenameStyle/other is in place", "[Settings]\nRenameStyle=3\n", "RenameStyle", 1);
        row("splash/missing shown", "", "splash", true);
        row("splash/0 hidden", "[Settings]\nsplash=0\n", "splash", false);
        row("splash/any other value shown", "[Settings]\nsplash=5\n", "splash", true);
        row("btnbar/1 shown", "[Settings]\nbtnbarMain=1\n", "btnbarMain", true);
        row("btnbar/other value hidden", "[Settings]\nbtnbarScript=2\n", "btnbarScript", false);
        row("PreviewSortKey/0 taken", "[Settings]\nPreviewSortKey=0\n", "PreviewSortKey", 0);
        row("PreviewSortOrder/negative unchanged", "[Settings]\nPreviewSortOrder=-2\n", "PreviewSortOrder",
            unchanged);
        row("PreviewStyle/missing details", "", "PreviewStyle", int(Settings::ViewStyle::Details));
        row("PreviewStyle/icons", "[Settings]\nPreviewStyle=Icons\n", "PreviewStyle",
            int(Settings::ViewStyle::Icons));
        row("PreviewStyle/details with icons", "[Settings]\nPreviewStyle=DetailsIcons\n", "PreviewStyle",
            int(Settings::ViewStyle::DetailsIcons));
        row("PreviewStyle/unknown leaves the view", "[Settings]\nPreviewStyle=Tiles\n", "PreviewStyle",
            unchanged);
        row("PreviewGridLines/on", "[Settings]\nPreviewGridLines=1\n", "PreviewGridLines", true);
        row("PreviewImageSize/stored", "[Settings]\nPreviewImageSize=96\n", "PreviewImageSize", 96);
        row("PreviewImageSize/missing", "", "PreviewImageSize", unchanged);
        row("letters/missing", "", "letters", QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß"));
        row("letters/blanks only", "[Settings]\nletters=   \n", "letters",
            QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß"));
        row("letters/stored", "[Settings]\nletters=abcåø\n", "letters", QStringLiteral("abcåø"));
        row("lastpath/stored", "[Settings]\nlastpath=/home/u/Pictures/\n", "lastpath", "/home/u/Pictures/");
        row("lastfilter/missing", "", "lastfilter", -1);
        row("lastfilter/stored", "[Settings]\nlastfilter=3\n", "lastfilter", 3);
        row("lng/stored", "[Settings]\nlng=Deutsch\n", "lng", "Deutsch");
        row("BackColor/missing", "", "BackColor", 8438015);
        row("BackColor/black", "[Dialogs]\nBackColor=0\n", "BackColor", 0);
        row("BackColor/desktop colour", "[Dialogs]\nBackColor=-2147483633\n", "BackColor", -2147483633);
        row("ForeColor/missing", "", "ForeColor", 0);
        row("ForeColor/stored", "[Dialogs]\nForeColor=255\n", "ForeColor", 255);
        row("chkAll/checked", "[FrmOpen]\nchkAll=1\n", "chkAll", true);
        row("chkSub/missing", "", "chkSub", false);
        row("DialogueStyle/power", "[FrmOpen]\nDialogueStyle=2\n", "DialogueStyle", 2);
        row("DialogueStyle/missing standard", "", "DialogueStyle", 1);
        row("ShowHiddenFiles/on", "[FrmOpen]\nShowHiddenFiles=1\n", "ShowHiddenFiles", true);
        row("Visible/missing opens", "", "Visible", true);
        row("Visible/0 stays closed", "[Assistant]\nVisible=0\n", "Visible", false);
        row("Left/missing is -1", "", "Left", -1);
        row("Top/stored", "[Assistant]\nTop=1200\n", "Top", 1200);
        row("imgPreview/zoom stored", "[frmImgPreview]\nZoom=3\n", "imgZoom", 3);
        row("imgPreview/negative ignored", "[frmImgPreview]\nscrollV=-1\n", "imgScrollV", unchanged);
        row("export/last path missing", "", "mp3LastPath", "Kalvo_Output.csv");
        row("export/last path stored", "[frmMP3List]\nlastPath=/tmp/a.csv\n", "mp3LastPath", "/tmp/a.csv");
        row("export/element order", "[frmEXIFList]\nElementOrder=Make|Model|Date\n", "exifOrder",
            QStringList({"Make", "Model", "Date"}));
        row("export/no element order", "", "exifOrder", QStringList());
        row("export/checked marks", "[frmEXIFList]\nElementChecked=101\n", "exifChecked", "101");
    }

    void readsEachKeyWithItsRule()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reader);
        QFETCH(QVariant, expected);
        if (!contents.isEmpty())
            m_dir->createFile("settings.zqp", contents);
        QVERIFY(readers().count(reader) == 1);
        QCOMPARE(readers().at(reader)(), expected);
    }

    void writersStoreWhatTheReadersRead()
    {
        using namespace Settings;
        QVERIFY(setColumnWidth(8, 2222).ok());
        QVERIFY(setWindowState(2).ok());
        QVERIFY(setWindowGeometry(-100, 200, 12000, 8000).ok());
        QVERIFY(setSecurityQuestion(2, true).ok());
        QVERIFY(setLoadExifDates(false).ok());
        QVERIFY(setShowSplash(false).ok());
        QVERIFY(setRenameStyle(2).ok());
        QVERIFY(setPreviewStyle(ViewStyle::DetailsIcons).ok());
        QVERIFY(setDialogBackColor(0).ok());
        QVERIFY(setOpenDialogStyle(2).ok());
        QVERIFY(setShowAssistant(false).ok());
        QVERIFY(setAssistantPosition(-1, 300).ok());
        QVERIFY(setImagePreviewPlacement({10, 20, 3000, 4000, 2, std::nullopt, 5}).ok());
        QVERIFY(setExportElementChecked(ExportKind::Mp3List, {true, false, true}).ok());
        QVERIFY(setExportElementOrder(ExportKind::Mp3List, {"Title", "Artist"}).ok());

        QCOMPARE(columnWidth(8), std::optional(2222));
        QCOMPARE(windowState(), std::optional(2));
        QCOMPARE(windowLeft(), std::optional(-100));
        QCOMPARE(windowHeight(), std::optional(8000));
        QVERIFY(securityQuestion(2) && !securityQuestion(1));
        QVERIFY(!loadExifDates() && !showSplash() && !showAssistant());
        QCOMPARE(renameStyle(), 2);
        QCOMPARE(previewStyle(), std::optional(ViewStyle::DetailsIcons));
        QCOMPARE(dialogBackColor(), 0);
        QCOMPARE(openDialogStyle(), 2);
        QCOMPARE(assistantTop(), 300);
        QCOMPARE(imagePreviewPlacement(), (ImagePreviewPlacement {10, 20, 3000, 4000, 2, std::nullopt, 5}));
        QCOMPARE(exportElementChecked(ExportKind::Mp3List), QStringLiteral("101"));
        QCOMPARE(exportElementOrder(ExportKind::Mp3List), QStringList({"Title", "Artist"}));
        const QString text = decodeText(m_dir->read("settings.zqp"));
        for (const char* line : {"Col8=2222", "ws=2", "secquest2=1", "LoadEXIFDates=0", "splash=0",
                 "PreviewStyle=DetailsIcons", "DialogueStyle=2", "Visible=0", "[frmMP3List]",
                 "ElementChecked=101", "ElementOrder=Title|Artist"})
            QVERIFY2(text.contains(QLatin1String(line)), line);
    }

    void numberedListsStopAtTheFirstGap()
    {
        m_dir->createFile("settings.zqp",
            "[Filter]\nf1=Pictures|*.jpg;*.png\nf2=no bar\nf3=Text|*.txt\n"
            "[PowerFilter]\nf1=1*.jpg\nf2=0*.mp3\nf3=\nf4=1*.txt\n"
            "[DTFormats]\nf1=yyyy\nf3=mm\n");
        QCOMPARE(Settings::openFilters(), QStringList {"Pictures|*.jpg;*.png"});
        const QList<Settings::PowerFilter> power = {{true, "*.jpg"}, {false, "*.mp3"}};
        QCOMPARE(Settings::powerFilters(), power);
        QCOMPARE(Settings::dateTimeFormats(), QStringList {"yyyy"});
    }

    void numberedListsAreWrittenWithAnEndMark()
    {
        QVERIFY(Settings::setDateTimeFormats({"dd", "mm", "yy"}).ok());
        QVERIFY(Settings::setDateTimeFormats({"hh", "", "nn"}).ok());
        QCOMPARE(Settings::dateTimeFormats(), QStringList({"hh", "nn"}));
        QVERIFY(Settings::setOpenFilters({}).ok());
        QVERIFY(Settings::setPowerFilters({{true, "*.jpg"}, {false, "*.png"}}).ok());
        QCOMPARE(splitLines(decodeText(m_dir->read("settings.zqp"))),
            QStringList({"[DTFormats]", "f1=hh", "f2=nn", "f3=", "f4=", "", "[Filter]", "f1=", "",
                "[PowerFilter]", "f1=1*.jpg", "f2=0*.png", "f3="}));
        QCOMPARE(Settings::openFilters(), QStringList());
    }

private:
    std::optional<test::TestDir> m_dir;
};

QTEST_GUILESS_MAIN(TestSettingsCatalogue)
#include "test_settings_catalogue.moc"
