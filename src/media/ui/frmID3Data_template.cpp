// The template side of the tag editor: defining a template of keep, delete, literal and
// placeholder values and running it over the files.
#include "media/ui/frmID3Data.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/language.h"
#include "app/language_keys.h"
#include "media/ui/frmSelNamePart.h"
#include "platform/Prompt.h"
#include "platform/ui/BusyScope.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/fixed_fill.h"

namespace kalvo {

namespace {

// Looks for the caption among the texts of this window first and then among the general menu
// texts. The result is empty when neither has it, which markers() has to handle.
QString menuCaption(const QString& name)
{
    QString caption = getLngText(QStringLiteral("frmID3Data"), name);
    if (caption.isEmpty())
        caption = getLngText(QStringLiteral("Menus"), name);
    return withoutAccessKeys(caption);
}

// Writes to either kind of text box. A null pointer or another widget, such as the genre list, is
// left alone, so callers treat lists separately.
void putText(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setText(text);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        edit->setPlainText(text);
}

} // namespace

// The markers are the menu captions in angle brackets, so they depend on the language: a caption
// "Behalten" gives "<Behalten>". The English words stand in for missing captions, so that a marker
// is not reduced to "<>".
TemplateMarkers frmID3Data::markers() const
{
    const QString keep = menuCaption(QStringLiteral("mnuKeep"));
    const QString remove = menuCaption(QStringLiteral("mnuDelete"));
    return {u'<' + (keep.isEmpty() ? QStringLiteral("Keep") : keep) + u'>',
        u'<' + (remove.isEmpty() ? QStringLiteral("Delete") : remove) + u'>'};
}

// The fields of a tag in the order a template resolves them.
std::vector<QWidget*> frmID3Data::templateFields(int index) const
{
    const TagFields& tag = m_tags[index];
    std::vector<QWidget*> fields {
        tag.track, tag.artist, tag.title, tag.album, tag.year, tag.genre, tag.comment};
    // The ID3v1 set has no such fields and its pointers are null, so adding them for index 1 would
    // hand null widgets to the loops that use this list.
    if (index == 2) {
        for (QWidget* field : {tag.composer, tag.lyricist, tag.orgAlbum, tag.orgArtist, tag.copyright})
            fields.push_back(field);
    }
    return fields;
}

// The field of a "..." button, by the button's number.
QWidget* frmID3Data::fieldOfButton(int button) const
{
    const TagFields& v1 = m_tags[1];
    const TagFields& v2 = m_tags[2];
    // The position in the table is the button number given by addSelectButton(). Slot 0 is a
    // filler, and the genre lists are absent because they have no button. A field added to a frame
    // has to be entered here at the same place.
    const QWidget* const fields[] = {nullptr, v1.track, v1.artist, v1.title, v1.album, v1.year, v1.comment,
        v2.track, v2.artist, v2.title, v2.album, v2.year, v2.comment, v2.composer, v2.lyricist, v2.orgArtist,
        v2.orgAlbum, v2.copyright};
    return button >= 1 && button <= 17 ? const_cast<QWidget*>(fields[button]) : nullptr;
}

// The button that opened the menu chooses the field; a button takes no focus on a click.
void frmID3Data::showFieldMenu(int button)
{
    // Stored before the menu opens, since popup() returns at once and the chosen entry reads the
    // number later.
    m_selectButton = button;
    m_mnuPopup1->popup(QCursor::pos());
}

void frmID3Data::setSelectedField(const QString& text)
{
    // The text replaces the whole content of the field. Before the first button click the number
    // is 0, which yields no field, and nothing happens.
    if (QWidget* field = fieldOfButton(m_selectButton))
        putText(field, text);
}

// Shows by colour what the template will do with a field: green keeps, red deletes, and yellow
// stands for literal text and placeholders. Outside mode 2 the fields hold file data and are not
// coloured here.
void frmID3Data::setTemplateColor(QWidget* field)
{
    if (intMode != 2)
        return;
    QColor color(255, 255, 0);
    switch (templateKind(fieldText(field), markers())) {
    case TemplateKind::Keep:
        color = QColor(100, 255, 100);
        break;
    case TemplateKind::Delete:
        color = QColor(255, 0, 0);
        break;
    case TemplateKind::Other:
        break;
    }
    setFixedFill(field, color);
}

void frmID3Data::openNamePartPicker()
{
    // At most one of the two casts succeeds, and the picker is opened only for a real text box.
    auto* field = qobject_cast<QLineEdit*>(fieldOfButton(m_selectButton));
    auto* edit = qobject_cast<QPlainTextEdit*>(fieldOfButton(m_selectButton));
    if (!field && !edit)
        return;
    m_boolSkipSetup = true;
    auto& picker = FormLoader::load<frmSelNamePart>();
    // The window flags are passed along because setParent() with a parent alone would reset them
    // and turn the dialog into an embedded child.
    picker.setParent(this, picker.windowFlags());
    // The picker reads the files and the target when it is first activated, so both are set before
    // exec(). It writes its result into the target itself, and nothing has to be fetched
    // afterwards.
    picker.colFiles = m_files.paths;
    picker.TargetControl = field ? static_cast<QWidget*>(field) : edit;
    picker.exec();
    FormLoader::unload<frmSelNamePart>();
    m_boolSkipSetup = false;
}

// With restore set, puts the template values kept in the control tags back into the fields for
// editing. Otherwise it resolves each value against what the field holds for the current file.
void frmID3Data::applyTemplate(bool restore, int index)
{
    for (QWidget* field : templateFields(index)) {
        if (restore) {
            if (auto* combo = qobject_cast<QComboBox*>(field)) {
                const int entry = combo->findText(controlTag(field), Qt::MatchExactly);
                // A genre that is not in the list leaves the selection as it is.
                if (entry >= 0)
                    combo->setCurrentIndex(entry);
            } else {
                putText(field, controlTag(field));
            }
            continue;
        }
        resolveField(field, fieldText(field));
    }
}

// Resolves one field for the current file, whose value the field holds as loaded.
void frmID3Data::resolveField(QWidget* field, const QString& original)
{
    // The template value lives in the control tag, so the field itself is free to show the data of
    // the file.
    const QString value = controlTag(field);
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        switch (templateKind(value, markers())) {
        case TemplateKind::Keep:
            break;
        case TemplateKind::Delete:
            // Index -1 clears the selection, which is how a list shows a deleted genre.
            combo->setCurrentIndex(-1);
            break;
        case TemplateKind::Other:
            if (const int entry = combo->findText(value, Qt::MatchExactly); entry >= 0)
                combo->setCurrentIndex(entry);
            break;
        }
        return;
    }
    // The file index is 1-based: file 1 is entry 0. An index outside the list gives an empty path
    // instead of failing.
    const QString path = m_files.paths.value(m_lngFileIndex - 1);
    const ResolvedField resolved
        = resolveTextTemplate(value, original, markers(), [&](const QString& structure) {
              return m_files.expand ? m_files.expand(path, structure) : structure;
          });
    // The resolver returns a value to keep as well as the text to show. The kept one replaces the
    // tag, so the next file is resolved from it.
    setControlTag(field, resolved.storedValue);
    putText(field, resolved.text);
}

void frmID3Data::cmdApplyClick()
{
    // The template is copied into the control tags before the mode changes, because showing a file
    // overwrites the fields. cmdSettingsClick() restores it from there.
    for (int i = 1; i <= 2; ++i) {
        for (QWidget* field : templateFields(i))
            setControlTag(field, fieldText(field));
        setControlTag(
            m_tags[i].check, m_tags[i].check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    intMode = 0;
    setupMode();
    if (m_optPrompt[2]->isChecked())
        runAutomatically();
    else
        showFileData();
}

// Saves every file from the current one to the last without asking; a file that cannot be
// saved is reported at the end and the run goes on with the next one.
void frmID3Data::runAutomatically()
{
    m_running = true;
    m_runErrors.clear();
    setCursor(Qt::WaitCursor);
    const QList<QWidget*> inputs = findChildren<QWidget*>();
    QList<QWidget*> disabled;
    // Only buttons that are enabled now are disabled and remembered, so those that were already
    // off stay off after the run. Check boxes and radio buttons count as buttons too. Cancel stays
    // usable to stop the run.
    for (QWidget* input : inputs) {
        if (input != m_cmdCancel && input->isEnabled() && qobject_cast<QAbstractButton*>(input)) {
            input->setEnabled(false);
            disabled.append(input);
        }
    }
    auto saveIfChanged = [this] {
        if (m_isMP3 && checkID3Changes(false))
            cmdUpdateClick();
    };
    // The current file is handled before the loop, which then steps forward first. Starting at 3
    // of 5 files, this covers file 3 and the loop covers 4 and 5.
    showFileData();
    saveIfChanged();
    while (!m_boolUnloaded && m_lngFileIndex < int(m_files.paths.size())) {
        ++m_lngFileIndex;
        showFileData();
        saveIfChanged();
        // Lets a click on Cancel and repainting through between files; the loop condition then
        // sees whether the window has been unloaded.
        QApplication::processEvents();
    }
    for (QWidget* input : disabled)
        input->setEnabled(true);
    unsetCursor();
    m_running = false;
    // The collected errors appear in one message, one per line, after the run.
    if (!m_runErrors.isEmpty()) {
        prompts().ask({m_runErrors.join(u'\n'),
            getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention")), PromptButtons::Ok,
            PromptIcon::Warning, PromptAnswer::Ok});
    }
    unload();
}

void frmID3Data::cmdSettingsClick()
{
    intMode = 2;
    setupMode();
    for (int i = 1; i <= 2; ++i) {
        // An unchecked tag is switched off again rather than restored. setChecked() does not emit
        // clicked(), so the handler is called directly.
        const bool on = controlTag(m_tags[i].check) == u"1";
        if (!on) {
            m_tags[i].check->setChecked(false);
            tagBoxClicked(i);
        } else {
            applyTemplate(true, i);
        }
    }
}

} // namespace kalvo
