#pragma once

#include <functional>
#include <vector>

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include "app/language.h"
#include "app/ui/frmAutoUpdate.h"
#include "app/ui/frmInfo.h"
#include "app/ui/frmOptions.h"
#include "app/ui/frmStart.h"
#include "app/update_check.h"
#include "dialogs/ui/frmAssistant.h"
#include "dialogs/ui/frmDateTime.h"
#include "dialogs/ui/frmDateTimeFormat.h"
#include "dialogs/ui/frmFileExtension.h"
#include "dialogs/ui/frmInsert.h"
#include "dialogs/ui/frmMove.h"
#include "dialogs/ui/frmNameStructure.h"
#include "dialogs/ui/frmNumber.h"
#include "dialogs/ui/frmPos.h"
#include "dialogs/ui/frmPrefixSuffix.h"
#include "dialogs/ui/frmRenumber.h"
#include "dialogs/ui/frmReplace.h"
#include "dialogs/ui/frmScript.h"
#include "dialogs/ui/frmTrim.h"
#include "dialogs/ui/frmULCase.h"
#include "engine/ui/FrmHistory.h"
#include "engine/ui/frmEditMan.h"
#include "engine/ui/frmNotRenamed.h"
#include "engine/ui/frmSelAction.h"
#include "mainwindow/ui/FrmOpen.h"
#include "mainwindow/ui/frmMain.h"
#include "mainwindow/ui/frmPreview.h"
#include "media/ui/frmID3Data.h"
#include "media/ui/frmSelNamePart.h"
#include "platform/ui/Form.h"
#include "tools/ui/frmCalendar.h"
#include "tools/ui/frmFileAttributes.h"
#include "tools/ui/frmFileList.h"
#include "tools/ui/frmFindDuplications.h"
#include "tools/ui/frmNewNamesFromFile.h"
#include "tools/ui/frmOffset.h"
#include "tools/ui/frmSynchronize.h"

namespace kalvo::test {

// A window of the program: how to load it, the section it is translated under, and the
// controls whose text the window's own code sets at run time (they need no language key).
struct WindowCase {
    const char* name;
    std::function<Form&()> load;
    QString section;
    QStringList setAtRunTime;
};

// The results of an update check with two offers, as the server would describe them.
inline Form& sampleUpdateResults()
{
    auto& window = FormLoader::load<frmAutoUpdate>();
    window.setTag(QStringLiteral("ShowResults"));
    UpdateInfo info;
    info.answer = UpdateAnswer::UpdateAvailable;
    info.update = {QStringLiteral("https://zq-software.example/setup.run"), QStringLiteral("Kalvo 2.0"),
        QStringLiteral("Faster renaming of large folders, and a new name structure for dates."),
        QStringLiteral("5000000")};
    info.optional = {QStringLiteral("https://zq-software.example/extras.run"), QStringLiteral("Extras"),
        QStringLiteral("More language files."), QStringLiteral("100000")};
    window.setOffers(info);
    return window;
}

// The export window in the mode of its Tag.
inline Form& fileListWindow(const char* tag)
{
    auto& window = FormLoader::load<frmFileList>();
    window.setTag(QString::fromLatin1(tag));
    return window;
}

// The controls of the export's file-list frame, which the information lists keep hidden.
inline QStringList fileListModeControls()
{
    return {"frameOutput", "optOutputFileName", "optOutputFullPath", "optOutputPathOnce", "chkOutputSize",
        "chkOutputCDate", "chkOutputMDate", "frameFormat", "optFormatPlainText", "optFormatFormattedText"};
}

// Every window of the program. Each window task adds its window here with one line, e.g.
// {"frmStart", []() -> Form& { return FormLoader::load<frmStart>(); }, {}, {"lblVers"}}.
inline const std::vector<WindowCase>& programWindows()
{
    // The main window's caption is the product name and version, set by its load.
    static const std::vector<WindowCase> windows {
        {"frmStart", []() -> Form& { return FormLoader::load<frmStart>(); }, {},
            {"lblProductName", "lblVers", "lblCopy"}},
        {"frmInfo", []() -> Form& { return FormLoader::load<frmInfo>(); }, {},
            {"lblProductName", "lblVers", "lblBuild", "lblCopy", "Label1", "picIcon", "cmdOk"}},
        {"frmNotRenamed", []() -> Form& { return FormLoader::load<frmNotRenamed>(); }, {}, {"lblSelAction"}},
        {"FrmHistory", []() -> Form& { return FormLoader::load<FrmHistory>(); }, {}, {}},
        {"frmEditMan", []() -> Form& { return FormLoader::load<frmEditMan>(); }, {}, {}},
        {"frmMain", []() -> Form& { return FormLoader::load<frmMain>(); }, {},
            {"Caption", "lbl1", "lbl2", "lblSelectedScript", "mnuViewIconSize", "mnuViewPre",
                "mnuViewSortingSorted", "mnuEditMan", "mnuID3Data1"}},
        {"frmFileExtension", []() -> Form& { return FormLoader::load<frmFileExtension>(); }, {}, {}},
        {"frmULCase", []() -> Form& { return FormLoader::load<frmULCase>(); }, {}, {}},
        {"frmPrefixSuffix", []() -> Form& { return FormLoader::load<frmPrefixSuffix>(); }, {}, {}},
        {"frmNameStructure", []() -> Form& { return FormLoader::load<frmNameStructure>(); }, {}, {}},
        {"frmFindDuplications", []() -> Form& { return FormLoader::load<frmFindDuplications>(); }, {}, {}},
        {"frmNewNamesFromFile", []() -> Form& { return FormLoader::load<frmNewNamesFromFile>(); }, {},
            {"lblF1", "lblF2", "lblF3", "lblF4"}},
        // One window in three modes; each mode's section holds the texts of the frame it shows.
        {"frmFileList", []() -> Form& { return fileListWindow("frmFileList"); }, "frmFileList", {}},
        {"frmFileList/mp3", []() -> Form& { return fileListWindow("frmMP3List"); }, "frmMP3List",
            fileListModeControls()},
        {"frmFileList/exif", []() -> Form& { return fileListWindow("frmEXIFList"); }, "frmEXIFList",
            fileListModeControls()},
        {"frmDateTimeFormat", []() -> Form& { return FormLoader::load<frmDateTimeFormat>(); }, {},
            {"lblPreview"}},
        {"frmNumber", []() -> Form& { return FormLoader::load<frmNumber>(); }, {}, {}},
        {"frmReplace", []() -> Form& { return FormLoader::load<frmReplace>(); }, {}, {}},
        {"frmInsert", []() -> Form& { return FormLoader::load<frmInsert>(); }, {}, {}},
        {"frmTrim", []() -> Form& { return FormLoader::load<frmTrim>(); }, {}, {}},
        {"frmPos", []() -> Form& { return FormLoader::load<frmPos>(); }, {}, {"txtPos", "txtFrom", "txtTo"}},
        {"frmSelAction", []() -> Form& { return FormLoader::load<frmSelAction>(); }, {}, {}},
        {"frmSelAction/copy", []() -> Form& { return FormLoader::load<frmSelAction>(); }, "frmCopyFiles", {}},
        {"frmSelAction/move", []() -> Form& { return FormLoader::load<frmSelAction>(); }, "frmMoveFiles", {}},
        {"frmFileAttributes", []() -> Form& { return FormLoader::load<frmFileAttributes>(); }, {},
            // The attribute options have no caption of their own: the column heads name them.
            {"lblDate", "lblOffset", "cmdDateSel", "cmdOffsetSel", "optReadOnly", "optHidden", "optArchive"}},
        {"frmCalendar", []() -> Form& { return FormLoader::load<frmCalendar>(); }, {},
            {"Caption", "lblWeekDayName", "lblCal", "lblCalDate", "lbl1", "cmdPreviousMonth",
                "cmdNextMonth"}},
        {"frmOffset", []() -> Form& { return FormLoader::load<frmOffset>(); }, {}, {"Caption", "lblOffset"}},
        // The caption borrows the main window's menu text; "Zoom:" is the same in every language.
        {"frmPreview", []() -> Form& { return FormLoader::load<frmPreview>(); }, {}, {"Caption", "lblZoom"}},
        {"frmID3Data", []() -> Form& { return FormLoader::load<frmID3Data>(); }, {},
            {"cmdFileBack", "cmdFileNext", "cmdCopyData", "cmdSelectEntry", "lblCopyright1", "mnuID3DataItem",
                "mnuCapitalizationMain", "mnuCapitalization"}},
        {"frmSelNamePart", []() -> Form& { return FormLoader::load<frmSelNamePart>(); }, {},
            {"chkRemoveBlanks"}},
        {"frmDateTime", []() -> Form& { return FormLoader::load<frmDateTime>(); }, {}, {}},
        {"frmMove", []() -> Form& { return FormLoader::load<frmMove>(); }, {}, {}},
        {"frmRenumber", []() -> Form& { return FormLoader::load<frmRenumber>(); }, {}, {}},
        {"frmOptions", []() -> Form& { return FormLoader::load<frmOptions>(); }, {},
            {"picLng", "picColor", "picColorTest"}},
        {"FrmOpen", []() -> Form& { return FormLoader::load<FrmOpen>(); }, {}, {}},
        // The wait label and the popup menu take texts that the window's code builds.
        {"frmSynchronize", []() -> Form& { return FormLoader::load<frmSynchronize>(); }, {},
            {"lblPleaseWait", "mnuCopyL2R", "mnuCopyR2L", "mnuNoAction"}},
        // The offers' captions and descriptions come from the update server.
        {"frmAutoUpdate", []() -> Form& { return FormLoader::load<frmAutoUpdate>(); }, "frmAutoUpdate",
            {"cmdUpdate", "lblUpdateInfo", "cmdOptUpdate", "lblOptUpdateInfo"}},
        {"frmAutoUpdateResults", []() -> Form& { return sampleUpdateResults(); }, "frmAutoUpdateResults",
            {"cmdUpdate", "lblUpdateInfo", "cmdOptUpdate", "lblOptUpdateInfo"}},
        {"frmScript", []() -> Form& { return FormLoader::load<frmScript>(); }, {}, {}},
        // The step markers show the step numbers.
        {"frmAssistant", []() -> Form& { return FormLoader::load<frmAssistant>(); }, {}, {"lbl1"}},
    };
    return windows;
}

// The language files the program ships.
inline QStringList shippedLanguages()
{
    return listLanguageFiles(QStringLiteral(KALVO_RESOURCES));
}

// A row for every window in every shipped language, "Deutsch/frmMain" and so on, in the
// columns "file" (the language file) and "window" (its place in programWindows).
inline void addRowsForEveryWindowInEveryLanguage()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("window");
    for (const QString& file : shippedLanguages()) {
        for (std::size_t i = 0; i < programWindows().size(); ++i) {
            const QString row = QFileInfo(file).baseName() + u'/' + programWindows()[i].name;
            QTest::newRow(qPrintable(row)) << file << int(i);
        }
    }
}

} // namespace kalvo::test
