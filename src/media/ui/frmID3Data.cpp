#include "media/ui/frmID3Data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/AppState.h"
#include "app/language.h"
#include "app/language_keys.h"
#include "app/startup_tables.h"
#include "app/ui/control_helpers.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "core/name_split.h"
#include "core/text_helpers.h"
#include "media/clsMP3Infos.h"
#include "media/id3_info_text.h"
#include "platform/Prompt.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

constexpr int NoGenre = 255;
// The entry of an ID3v2 genre text that names no genre of the table: chosen, the text is
// written back as it was read.
constexpr int UnlistedGenre = -3;
// Mode 2 lets a template value of any length stand in every field; the limits cut only
// the values it resolves to.
constexpr int NoLimit = 32767;
// An ID3v2 track holds "track/total" (ID3v2.3 section 4.2.1 TRCK), up to "999/999".
constexpr int TrackWithTotalLimit = 7;

// Whether a save of the song was cut off, whether or not anything can finish it.
bool partWritten(FinishedContents::State state)
{
    return state != FinishedContents::State::Whole;
}

void setFieldText(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setText(text);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        edit->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        setControlsText(text, {combo});
}

int genreNumber(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : NoGenre;
}

int selectedGenre(const QComboBox* list)
{
    return list->currentIndex() < 0 ? NoGenre : list->currentData().toInt();
}

void selectGenre(QComboBox* list, int number)
{
    list->setCurrentIndex(list->findData(number));
}

bool isMP3Name(const QString& path)
{
    return getExtension(QFileInfo(path).fileName(), WithDot::Yes).toLower() == u".mp3";
}

} // namespace

QString frmID3Data::fieldText(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(field))
        return edit->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentText();
    return {};
}

frmID3Data::frmID3Data()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmID3Data"))
    , m_objMP3(std::make_unique<clsMP3Infos>())
{
    setModal(true);
    buildControls();
    wireControls();
}

frmID3Data::~frmID3Data() = default;

void frmID3Data::wireControls()
{
    for (int i = 1; i <= 2; ++i) {
        connect(m_tags[i].check, &QCheckBox::clicked, this, [this, i] { tagBoxClicked(i); });
        connect(m_tags[i].copy, &QPushButton::clicked, this, [this, i] { copyData(i); });
        for (QWidget* field : templateFields(i)) {
            if (auto* line = qobject_cast<QLineEdit*>(field))
                connect(line, &QLineEdit::textChanged, this, [this, field] { setTemplateColor(field); });
            else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
                connect(edit, &QPlainTextEdit::textChanged, this, [this, field] { setTemplateColor(field); });
            else if (auto* combo = qobject_cast<QComboBox*>(field))
                connect(
                    combo, &QComboBox::currentIndexChanged, this, [this, field] { setTemplateColor(field); });
        }
    }
    connect(m_cmdFileNext, &QPushButton::clicked, this, &frmID3Data::cmdFileNextClick);
    connect(m_cmdFileBack, &QPushButton::clicked, this, &frmID3Data::cmdFileBackClick);
    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmID3Data::cmdUpdateClick);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &frmID3Data::cmdRefreshClick);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmID3Data::cmdApplyClick);
    connect(m_cmdSettings, &QPushButton::clicked, this, &frmID3Data::cmdSettingsClick);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmID3Data::closeWindow);
    connect(m_cmdHelp, &QPushButton::clicked, this, [this] { showHelpTopic(helpContext()); });
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (intMode != 2 && !m_running)
            checkID3Changes(false);
    });
}

void frmID3Data::formLoad()
{
    setLanguage(*this);
    setStandardButtons(*this);
    setDialogColors(*this);
    m_boolUnloaded = false;
    m_timer->start();
}

void frmID3Data::formActivate()
{
    if (!m_boolSkipSetup)
        setupMode();
    m_boolSkipSetup = false;
}

void frmID3Data::formUnload()
{
    m_boolUnloaded = true;
    m_timer->stop();
    m_objMP3.reset();
}

void frmID3Data::setFiles(ID3EditorFiles files)
{
    m_files = std::move(files);
    collectFiles();
}

// Without the selected row among the files the editor starts at the first one.
void frmID3Data::collectFiles()
{
    const int count = int(m_files.paths.size());
    const int start = m_files.start >= 1 && m_files.start <= count ? m_files.start : 1;
    m_lngFileIndex = count == 0 ? 0 : (intMode == 1 ? start : 1);
}

QString frmID3Data::helpContext() const
{
    return intMode == 1 ? QStringLiteral("frmID3Data") : QStringLiteral("frmID3DataTemplate");
}

void frmID3Data::fillGenreLists()
{
    const QStringList names = appState().arrGenres.isEmpty() ? genreNames() : appState().arrGenres;
    QList<QPair<QString, int>> entries;
    for (int i = 0; i < names.size(); ++i)
        entries.append({names[i], i == names.size() - 1 ? NoGenre : i});
    if (intMode == 2) {
        entries.append({markers().keep, -1});
        entries.append({markers().remove, -2});
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    for (int i = 1; i <= 2; ++i) {
        QComboBox* list = m_tags[i].genre;
        const QSignalBlocker quiet(list);
        list->clear();
        for (const auto& [name, number] : entries)
            list->addItem(name, number);
        list->setCurrentIndex(-1);
    }
}

void frmID3Data::applyLimits()
{
    const bool templateMode = intMode == 2;
    for (int i = 1; i <= 2; ++i) {
        TagFields& tag = m_tags[i];
        for (QLineEdit* field : {tag.artist, tag.title, tag.album})
            field->setMaxLength(templateMode || i == 2 ? NoLimit : 30);
        qobject_cast<QLineEdit*>(m_tags[1].comment)->setMaxLength(templateMode ? NoLimit : 30);
        tag.track->setMaxLength(templateMode ? NoLimit : (i == 1 ? 3 : TrackWithTotalLimit));
        tag.year->setMaxLength(templateMode ? NoLimit : 4);
        const int width = templateMode ? 1460 : 580;
        setWidth(width, {tag.track, tag.year});
    }
}

void frmID3Data::setupMode()
{
    fillGenreLists();
    QList<QObject*> hidden {m_tags[1].copy, m_tags[2].copy, m_cmdApply, m_cmdUpdate, m_cmdSettings,
        m_cmdRefresh, m_frameAdditionalInfo, m_frameCurrentFile, m_optPrompt[1], m_optPrompt[2]};
    for (int i = 1; i <= 2; ++i)
        for (QPushButton* button : m_tags[i].selectButtons)
            hidden.append(button);
    for (QObject* control : hidden)
        kalvo::setVisible(false, {control});
    if (intMode == 2) {
        kalvo::setVisible(
            true, {m_cmdApply, m_optPrompt[1], m_optPrompt[2], m_tags[1].frame, m_tags[2].frame});
        for (int i = 1; i <= 2; ++i)
            for (QPushButton* button : m_tags[i].selectButtons)
                button->setVisible(true);
        setWindowTitle(withoutAccessKeys(m_files.templateCaption) + QStringLiteral(" (")
            + m_files.applyScopeText + u')');
    } else {
        kalvo::setVisible(true,
            {m_tags[1].copy, m_tags[2].copy, m_cmdUpdate, m_frameAdditionalInfo, m_frameCurrentFile,
                intMode == 0 ? static_cast<QObject*>(m_cmdSettings) : m_cmdRefresh});
    }
    applyLimits();
    repaint();
    if (intMode == 1) {
        showFileData();
    } else if (intMode == 2) {
        for (int i = 1; i <= 2; ++i) {
            const bool wasCleared = !m_tags[i].check->isChecked();
            m_tags[i].check->setChecked(true);
            if (wasCleared)
                tagBoxClicked(i);
        }
    }
}

void frmID3Data::showFileData()
{
    if (intMode == 2)
        return;
    const int count = int(m_files.paths.size());
    m_isMP3 = false;
    if (m_lngFileIndex < 1 || m_lngFileIndex > count) {
        m_txtFile->clear();
        kalvo::setEnabled(false, {m_cmdFileBack, m_cmdFileNext, m_cmdUpdate, m_cmdRefresh});
        kalvo::setVisible(false,
            {m_cmdUpdate, m_tags[1].copy, m_tags[2].copy, m_frameAdditionalInfo, m_tags[1].frame,
                m_tags[2].frame});
        return;
    }
    const QString path = m_files.paths[m_lngFileIndex - 1];
    m_txtFile->setText(path);
    m_txtFile->repaint();
    m_cmdFileBack->setEnabled(m_lngFileIndex > 1);
    m_cmdFileNext->setEnabled(m_lngFileIndex < count);
    m_objMP3 = std::make_unique<clsMP3Infos>();
    m_objMP3->setFilePath(path);
    // A file that is gone, or no regular file, is shown like any file that is no MP3 file.
    m_isMP3 = isMP3Name(path) && m_objMP3->getFileInfos();
    kalvo::setVisible(m_isMP3,
        {m_cmdUpdate, m_tags[1].copy, m_tags[2].copy, m_frameAdditionalInfo, m_tags[1].frame,
            m_tags[2].frame});
    if (!m_isMP3) {
        kalvo::setEnabled(false, {m_cmdUpdate, m_cmdRefresh});
        return;
    }
    loadTag(1);
    loadTag(2);
    m_txtAdditionalInfo->setPlainText(fileInfoText());
    // The fields show the tags as the cut-off save leaves them, which a save brings about: the
    // new ones where its new contents were complete, else the old ones; where nothing can finish
    // it, as saving over it all the same leaves them.
    if (partWritten(m_objMP3->cutOffSave()) && !m_running) {
        const FinishedContents::State state = m_objMP3->cutOffSave();
        const QString key = state == FinishedContents::State::CutOff ? QStringLiteral("msgID3CutOff")
            : state == FinishedContents::State::CutOffEarly          ? QStringLiteral("msgID3CutOffEarly")
                                                                     : QStringLiteral("msgID3Damaged");
        prompts().ask({getLngText(QStringLiteral("Messages"), key, path),
            getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")), PromptButtons::Ok,
            PromptIcon::Information, PromptAnswer::Ok});
    }
    if (intMode == 0) {
        for (int i = 1; i <= 2; ++i) {
            m_tags[i].check->setChecked(controlTag(m_tags[i].check) == u"1");
            tagBoxClicked(i);
            if (m_tags[i].check->isChecked())
                applyTemplate(false, i);
        }
    }
    checkID3Changes(false);
}

QString frmID3Data::fileInfoText() const
{
    return id3InfoText(*m_objMP3, QFileInfo(m_objMP3->FilePath()).size(), QLocale::system());
}

// The ID3v2 text fields with the elements they show and save.
std::vector<std::pair<QWidget*, ID3Element>> frmID3Data::v2Fields() const
{
    using enum ID3Element;
    const TagFields& tag = m_tags[2];
    return {{tag.track, Track}, {tag.artist, Artist}, {tag.title, SongTitle}, {tag.album, Album},
        {tag.year, Year}, {tag.comment, Comment}, {tag.composer, Composer}, {tag.lyricist, Lyricist},
        {tag.orgAlbum, OriginalAlbum}, {tag.orgArtist, OriginalArtist}, {tag.copyright, Copyright}};
}

std::vector<std::pair<QWidget*, QString>> frmID3Data::fileValues(int index) const
{
    const clsMP3Infos& mp3 = *m_objMP3;
    if (index == 1) {
        const TagFields& tag = m_tags[1];
        return {{tag.track, mp3.ID3_Track_v1()}, {tag.artist, mp3.ID3_Artist_v1()},
            {tag.title, mp3.ID3_SongTitle_v1()}, {tag.album, mp3.ID3_Album_v1()},
            {tag.year, mp3.ID3_Year_v1()}, {tag.comment, mp3.ID3_Comment_v1()}};
    }
    std::vector<std::pair<QWidget*, QString>> values;
    for (const auto& [field, element] : v2Fields())
        values.emplace_back(field, cleanString(mp3.ID3_Elements(element)));
    return values;
}

int frmID3Data::fileGenre(int index) const
{
    if (index == 1)
        return genreNumber(m_objMP3->ID3_Genre_v1());
    // Most taggers write the genre's name ("Pop"), not its number.
    const QString text = m_objMP3->ID3_Genre_v2();
    const std::optional<int> number = clsMP3Infos::genreNumberOf(text);
    if (!number)
        return text.trimmed().isEmpty() ? NoGenre : UnlistedGenre;
    // A name stands for the entry of that name, and "Unknown" carries no genre's number.
    const QComboBox* list = m_tags[2].genre;
    const int named = list->findText(clsMP3Infos::genreName(*number), Qt::MatchExactly);
    return genreNumber(text) == *number || named < 0 ? *number : list->itemData(named).toInt();
}

// A genre text that no entry names gets an entry of its own at the end of the ID3v2 list,
// for this file only, so that it is shown and kept unless another genre is chosen.
void frmID3Data::showUnlistedGenre()
{
    QComboBox* list = m_tags[2].genre;
    if (const int old = list->findData(UnlistedGenre); old >= 0)
        list->removeItem(old);
    if (!m_objMP3->boolID3v2() || fileGenre(2) != UnlistedGenre)
        return;
    list->addItem(QString(m_objMP3->ID3_Genre_v2()).replace(QChar(0), QStringLiteral(" / ")), UnlistedGenre);
}

void frmID3Data::loadTag(int index)
{
    TagFields& tag = m_tags[index];
    const bool present = index == 1 ? m_objMP3->boolID3v1() : m_objMP3->boolID3v2();
    for (const auto& [field, value] : fileValues(index))
        setFieldText(field, present ? cleanString(value) : QString());
    if (index == 2)
        showUnlistedGenre();
    tag.genre->setCurrentIndex(-1);
    if (present)
        selectGenre(tag.genre, fileGenre(index));
    tag.check->setChecked(present);
    tagBoxClicked(index);
}

void frmID3Data::tagBoxClicked(int index)
{
    TagFields& tag = m_tags[index];
    const bool on = tag.check->isChecked();
    for (QWidget* control : templateFields(index))
        control->setEnabled(on);
    for (QWidget* label : tag.labels)
        label->setEnabled(on);
    for (QPushButton* button : tag.selectButtons)
        button->setEnabled(on);
    tag.copy->setEnabled(on);
    if (index == 2)
        m_lblCopyright1->setEnabled(on);
    if (intMode == 2) {
        const QString value = on ? markers().keep : markers().remove;
        for (QWidget* field : templateFields(index))
            setFieldText(field, value);
    }
}

void frmID3Data::copyData(int index)
{
    const int target = index == 1 ? 2 : 1;
    TagFields& from = m_tags[index];
    TagFields& to = m_tags[target];
    if (!to.check->isChecked()) {
        to.check->setChecked(true);
        tagBoxClicked(target);
    }
    to.genre->setCurrentIndex(from.genre->currentIndex());
    for (auto [source, destination] : {std::pair {from.album, to.album}, {from.artist, to.artist},
             {from.title, to.title}, {from.track, to.track}, {from.year, to.year}})
        destination->setText(source->text());
    setFieldText(to.comment, fieldText(from.comment));
    if (auto* line = qobject_cast<QLineEdit*>(to.comment))
        line->setText(line->text().left(line->maxLength()));
}

bool frmID3Data::tagChanged(int index) const
{
    const TagFields& tag = m_tags[index];
    const bool present = index == 1 ? m_objMP3->boolID3v1() : m_objMP3->boolID3v2();
    if (!tag.check->isChecked())
        return present;
    for (const auto& [field, value] : fileValues(index)) {
        if (fieldText(field) != cleanString(value))
            return true;
    }
    return (present ? fileGenre(index) : NoGenre) != selectedGenre(tag.genre);
}

bool frmID3Data::checkID3Changes(bool ask)
{
    if (m_cmdUpdate->isHidden() || intMode == 2 || !m_isMP3 || !m_objMP3)
        return false;
    // A song whose last save was cut off waits for a save to set it right, as one with edits does.
    const bool changed = tagChanged(1) || tagChanged(2) || partWritten(m_objMP3->cutOffSave());
    kalvo::setEnabled(changed, {m_cmdUpdate, m_cmdRefresh});
    if (ask && changed) {
        const PromptAnswer answer
            = prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("msgID3DataChanged")),
                getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")),
                PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes});
        if (answer == PromptAnswer::Yes)
            cmdUpdateClick();
    }
    return changed;
}

void frmID3Data::writeTag(int index)
{
    const TagFields& tag = m_tags[index];
    clsMP3Infos& mp3 = *m_objMP3;
    const int genre = selectedGenre(tag.genre);
    if (index == 1) {
        mp3.setID3_Album_v1(tag.album->text());
        mp3.setID3_Artist_v1(tag.artist->text());
        mp3.setID3_Comment_v1(fieldText(tag.comment));
        mp3.setID3_SongTitle_v1(tag.title->text());
        mp3.setID3_Track_v1(tag.track->text());
        mp3.setID3_Year_v1(tag.year->text());
        // The genre comes from the list's own numbers, 0 to 255, all of which it takes.
        (void)mp3.setID3_Genre_v1(QString::number(genre));
        return;
    }
    // A field left as loaded leaves its frame as read: the field shows several values run
    // together, and writing that text would merge them into one.
    for (const auto& [field, element] : v2Fields()) {
        const QString text = fieldText(field);
        if (text != cleanString(mp3.ID3_Elements(element)))
            mp3.setID3_Elements(element, text);
    }
    // So does a genre left as the file gave it, listed or not: the list shows only its first
    // value, and the file may hold it in words, as a number, or with further genres.
    if (!mp3.ID3_Genre_v2().isEmpty() && genre == fileGenre(2))
        return;
    // The genre's name beside its number, as in "(13)Pop", which other taggers read as the
    // one genre it is.
    if (tag.genre->currentIndex() < 0)
        mp3.setID3_Genre_v2(QString());
    else
        mp3.setID3_Genre_v2(genre == NoGenre ? QString::number(genre) : clsMP3Infos::genreName(genre));
    mp3.setID3_GenreID_v2(genre);
}

void frmID3Data::cmdUpdateClick()
{
    if (!m_isMP3 || !m_objMP3)
        return;
    const bool v1 = m_tags[1].check->isChecked();
    const bool v2 = m_tags[2].check->isChecked();
    if (v1)
        writeTag(1);
    if (v2)
        writeTag(2);
    const QString path = m_objMP3->FilePath();
    auto result = m_objMP3->updateFileInfos(v1, v2);
    // Nothing can finish what a cut-off save left of the file: the user decides, where a
    // user is there to ask; the question says all that a refusal would.
    bool declined = false;
    if (!result && result.error().code == ErrorCode::Unfinishable && !m_running) {
        const PromptAnswer answer
            = prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("msgID3SaveOverMark"),
                                 path, result.error().message),
                getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")),
                PromptButtons::YesNo, PromptIcon::Warning, PromptAnswer::No});
        declined = answer != PromptAnswer::Yes;
        if (!declined)
            result = m_objMP3->updateFileInfos(v1, v2, {}, UnfinishableFile::WriteOver);
    }
    if (!result && !declined)
        showSaveError(path, result.error().message);
    tellWrittenOverLeft(path, bool(result));
    if (intMode == 1 && result) {
        showFileData();
        return;
    }
    // The fields keep the resolved values, or what the user typed where the save failed or was
    // declined, for another try; the information is read afresh, so that the change check and
    // a further save start from what the file now holds.
    m_objMP3->setFilePath(path);
    m_objMP3->getFileInfos();
    checkID3Changes(false);
}

// A save over a damaged song that could not set everything right is no plain success: the user
// hears what it left, whether the tags were `saved` after it or not, and a run over many songs
// says it at its end with the songs that were not saved.
void frmID3Data::tellWrittenOverLeft(const QString& path, bool saved)
{
    const WrittenOverLeft& left = m_objMP3->writtenOverLeft();
    if (!left.any())
        return;
    QStringList what;
    if (left.firstBytesLost)
        what.append(getLngText(QStringLiteral("Messages"), QStringLiteral("msgID3FirstBytesLost")));
    if (left.saveBytesKept)
        what.append(getLngText(QStringLiteral("Messages"), QStringLiteral("msgID3SaveBytesKept")));
    const QString text = getLngText(QStringLiteral("Messages"),
        saved ? QStringLiteral("msgID3SavedOverLeft") : QStringLiteral("msgID3NotSavedOverLeft"), path,
        what.join(u' '));
    if (m_running) {
        m_runErrors.append(text);
        return;
    }
    prompts().ask({text, getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")),
        PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
}

void frmID3Data::showSaveError(const QString& path, const QString& message)
{
    const QString text
        = getLngText(QStringLiteral("Messages"), QStringLiteral("msgID3NotSaved"), path, message);
    if (m_running) {
        m_runErrors.append(text);
        return;
    }
    prompts().ask({text, getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")),
        PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
}

void frmID3Data::cmdFileNextClick()
{
    if (m_lngFileIndex >= int(m_files.paths.size()))
        return;
    checkID3Changes(true);
    ++m_lngFileIndex;
    showFileData();
}

void frmID3Data::cmdFileBackClick()
{
    if (m_lngFileIndex <= 1)
        return;
    checkID3Changes(true);
    --m_lngFileIndex;
    showFileData();
}

void frmID3Data::cmdRefreshClick()
{
    showFileData();
}

void frmID3Data::closeWindow()
{
    if (m_running) {
        m_boolUnloaded = true;
        return;
    }
    unload();
}

void frmID3Data::reject()
{
    closeWindow();
}

// An automatic run notices the close after the file in progress and closes then.
void frmID3Data::formQueryUnload(bool& cancel)
{
    if (m_running) {
        m_boolUnloaded = true;
        cancel = true;
    }
}

void frmID3Data::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1) {
        showHelpTopic(helpContext());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmID3Data::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* line = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, line, &QLineEdit::selectAll);
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(watched))
            QTimer::singleShot(0, edit, &QPlainTextEdit::selectAll);
    } else if (event->type() == QEvent::KeyPress
        && (watched == m_tags[1].track || watched == m_tags[2].track)) {
        // Only digits are typed into a track; keys that type nothing (Backspace, arrows) work.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        const bool refused = !typed.isEmpty() && typed != u"\b" && typed.at(0).isPrint()
            && !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (refused)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void showID3Editor(int mode, ID3EditorFiles files, QWidget* owner)
{
    auto& window = FormLoader::load<frmID3Data>();
    if (owner)
        window.setParent(owner, window.windowFlags());
    window.intMode = mode;
    window.setFiles(std::move(files));
    window.exec();
    FormLoader::unload<frmID3Data>();
}

} // namespace kalvo
