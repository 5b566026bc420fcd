/*
 * Checks the helpers that fill, clear, place, colour and decorate controls, using two small
 * dialogs and some loose widgets. Before each case the application state and the ini cache are
 * reset, and afterwards the loaded forms are unloaded, so cases do not depend on their order.
 * Expected positions are worked out in twips from the label's font and converted to pixels, while
 * colours and gradients are checked on palettes and on pixels of grabbed images.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/ui/control_helpers.h"
#include "app/ui/dialog_dressing.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "platform/ui/windows_colors.h"
#include "platform/units.h"
#include "support/TableRow.h"
#include "support/TestDir.h"
#include "support/ThemeContrast.h"

using namespace kalvo;
using test::addRow;

namespace {

// A dialog with a sentence label and the two inputs that sit inside it.
class frmHelpers final : public QDialog, public Form {
public:
    // Uses fixed positions and no layout, because a layout would move the inputs again after
    // placeControlsInCaption() has set them.
    frmHelpers()
        : Form(this, QStringLiteral("frmHelpers"))
    {
        resize(600, 200);
        lblSentence = addControl(new QLabel(this), "lblSentence");
        lblSentence->move(15, 20);
        txtCount = addControl(new QLineEdit(this), "txtCount");
        // Both inputs start at x 0, so a test can tell from x whether one was moved, and at y 16,
        // which placing must keep.
        txtCount->setGeometry(0, 16, 40, 22);
        txtStart = addControl(new QLineEdit(this), "txtStart");
        txtStart->setGeometry(0, 16, 60, 22);
        // OK and Cancel are expected to be dressed as standard buttons; cmdOther is the
        // counterexample that must stay bare.
        addControl(new QPushButton("OK", this), "cmdOK");
        addControl(new QPushButton("Cancel", this), "cmdCancel");
        addControl(new QPushButton("Other", this), "cmdOther");
    }

    QLabel* lblSentence;
    QLineEdit* txtCount;
    QLineEdit* txtStart;
};

// A dialog of the controls that take the dialog colours, each wider than its text.
class frmColoured final : public QDialog, public Form {
public:
    frmColoured()
        : Form(this, QStringLiteral("frmColoured"))
    {
        auto* layout = new QVBoxLayout(this);
        auto* frame = addControl(new QFrame(this), "Frame1");
        auto* inner = new QVBoxLayout(frame);
        // Two of the controls sit inside a frame and one directly on the dialog, so colouring has
        // to reach nested controls too.
        plain = {addControl(new QCheckBox("x", frame), "chkOne"),
            addControl(new QRadioButton("x", frame), "optOne"), addControl(new QLabel("x", this), "lblOne")};
        inner->addWidget(plain[0]);
        inner->addWidget(plain[1]);
        layout->addWidget(frame);
        layout->addWidget(plain[2]);
        // The extra width leaves plain background near the right edge, where the painting test
        // takes its pixel.
        for (QWidget* control : plain)
            control->setMinimumWidth(200);
    }

    QList<QWidget*> plain;
};

// Measures with the label's own font and keeps fractions of a pixel, so that comparisons in twips
// do not suffer from rounding.
double twipsWidth(const QLabel* label, const QString& text)
{
    return QFontMetricsF(label->font()).horizontalAdvance(text) * TwipsPerPixel;
}

} // namespace

class TestControlHelpers final : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, since both the application state and the
    // ini cache outlive a single case.
    void init()
    {
        resetAppState();
        clearIniCache();
    }

    // Runs after failed cases too. A failing QCOMPARE returns from the test function at once, so
    // code at the end of a test could not be relied on to unload its form.
    void cleanup() { FormLoader::unloadAll(); }

    void fillsListsAndSelectsByOneBasedIndex_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("ok");
        // Items are joined by | and the index counts from 1, so index 2 of a|b|c selects row 1 in
        // Qt's count.
        addRow("second of three", QString("a|b|c"), 2, 3, 1, true);
        addRow("zero selects none", QString("a|b|c"), 0, 3, -1, true);
        addRow("-1 keeps the cleared state", QString("a|b|c"), -1, 3, -1, true);
        // Splitting |b| gives three entries, the first and last of them empty; dropping empty
        // parts would leave one entry and make index 3 invalid.
        addRow("empty parts are entries", QString("|b|"), 3, 3, 2, true);
        addRow("no items", QString(), -1, 0, -1, true);
        // The list is still filled with both entries; the wrong index shows in the returned false
        // and in the missing selection.
        addRow("index beyond the list", QString("a|b"), 3, 2, -1, false);
    }

    void fillsListsAndSelectsByOneBasedIndex()
    {
        QFETCH(QString, items);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(bool, ok);
        QComboBox combo;
        // The old entry proves that filling replaces the content: if entries were appended, each
        // count would be one too high.
        combo.addItems({"old"});
        QListWidget list;
        list.addItems({"old"});
        // A list widget has no current row by itself, so one is set to make the expected -1 mean
        // that the selection was cleared.
        list.setCurrentRow(0);
        QCOMPARE(fillList(&combo, items, index), ok);
        QCOMPARE(fillList(&list, items, index), ok);
        QCOMPARE(combo.count(), count);
        QCOMPARE(list.count(), count);
        QCOMPARE(combo.currentIndex(), selected);
        QCOMPARE(list.currentRow(), selected);
    }

    void clearsTextsAndSelectionsByComboStyle()
    {
        QLineEdit text("typed");
        QComboBox editable;
        editable.setEditable(true);
        editable.addItems({"a", "b"});
        editable.setEditText("free");
        QComboBox dropList;
        dropList.addItems({"a", "b"});
        QComboBox simple;
        simple.setEditable(true);
        // For Qt this box is as editable as the one above; the property alone marks it as a simple
        // combo. Clearing therefore has a different result: it returns to its first entry, a,
        // instead of becoming empty.
        simple.setProperty("comboStyle", static_cast<int>(ComboStyle::Simple));
        simple.addItems({"a", "b"});
        QLabel label("stays");
        clearControls({&text, &editable, &dropList, &simple, &label});
        QCOMPARE(text.text(), QString());
        QCOMPARE(editable.currentText(), QString());
        QCOMPARE(dropList.currentIndex(), -1);
        QCOMPARE(simple.currentText(), QString("a"));
        QCOMPARE(label.text(), QString("stays"));
    }

    void setsTextsTagsAndPropertiesOfGroups()
    {
        QComboBox combo;
        // The text occurs twice, so index 1 shows that the first match is taken.
        combo.addItems({"x", "same", "same"});
        QLineEdit text;
        setControlsText("same", {&combo, &text});
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(text.text(), QString("same"));
        setControlsText("SAME", {&combo});
        QCOMPARE(combo.currentIndex(), 1);
        textToTag({&combo, &text});
        QCOMPARE(controlTag(&combo), QString("same"));
        QCOMPARE(controlTag(&text), QString("same"));

        // Actions are not widgets, yet they may stand in the same list as a combo box.
        QAction action(nullptr);
        setEnabled(false, {&combo, &action});
        QVERIFY(!combo.isEnabled() && !action.isEnabled());
        setVisible(false, {&action});
        QVERIFY(!action.isVisible());
        // Widths are given in twips: 1500 twips at 15 to the pixel make 100 pixels.
        setWidth(1500, {&text});
        QCOMPARE(text.width(), 100);
    }

    void keepsAWindowOnTopAndShown()
    {
        QDialog window;
        // The window must be visible before the flag changes, because Qt hides a window when its
        // flags are set. The visibility checks below show that the helper brings it back in both
        // directions.
        window.show();
        setAlwaysOnTop(&window, OnTop::Yes);
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
        setAlwaysOnTop(&window, OnTop::No);
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
    }

    void placesControlsOverThePlaceholdersOfTheSentence()
    {
        auto& form = FormLoader::load<frmHelpers>();
        QLabel* label = form.lblSentence;
        label->setText("Insert %1 characters from %2");
        placeControlsInCaption(label, {form.txtCount, form.txtStart});
        const QString caption = label->text();
        QVERIFY(!caption.contains(u'%'));
        QVERIFY(caption.startsWith("Insert  ") && caption.contains("  characters from  "));
        // The label stands at x 15, which is 225 twips.
        const double labelLeft = pixelsToTwips(label->x());
        // The first control belongs 300 twips, or 20 pixels, to the right of where the text before
        // its placeholder ends. The sum is cut to whole twips before the conversion to pixels.
        const int firstLeft = twipsToPixels(int(labelLeft + twipsWidth(label, "Insert ") + 300));
        QCOMPARE(form.txtCount->x(), firstLeft);
        QCOMPARE(form.txtCount->y(), 16);
        // The blanks reach to 200 twips before the right edge of each control.
        const qsizetype afterFirst = caption.indexOf("characters");
        QVERIFY(labelLeft + twipsWidth(label, caption.left(afterFirst))
            >= pixelsToTwips(form.txtCount->x() + form.txtCount->width()) - 200);
        // The whole caption now has to reach the second control, so its blanks are measured on top
        // of those already inserted for the first.
        QVERIFY(labelLeft + twipsWidth(label, caption)
            >= pixelsToTwips(form.txtStart->x() + form.txtStart->width()) - 200);
        QVERIFY(form.txtStart->x() > form.txtCount->x() + form.txtCount->width());
    }

    void placingEndsOnFaultyCaptionsAndFonts_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("blankWithoutWidth");
        QTest::addColumn<QString>("expected");
        addRow("placeholder missing", QString("No placeholder"), 40, false, QString("No placeholder"));
        addRow("empty caption", QString(), 40, false, QString());
        // An empty expectation next to a filled caption means that the number of blanks depends on
        // the font; the test then checks just the start and the end of the text.
        addRow("control of zero width", QString("a %1 b"), 0, false, QString());
        // The placeholder becomes a single blank, which gives three together with the blanks that
        // stood around it.
        addRow("blank without width", QString("a %1 b"), 40, true, QString("a   b"));
    }

    void placingEndsOnFaultyCaptionsAndFonts()
    {
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(bool, blankWithoutWidth);
        QFETCH(QString, expected);
        auto& form = FormLoader::load<frmHelpers>();
        QLabel* label = form.lblSentence;
        if (blankWithoutWidth) {
            QFont font = label->font();
            // Negative letter spacing as large as a blank's advance makes each added blank worth
            // nothing. Adding blanks until the text is wide enough would then never end, so
            // placing has to stop by another rule.
            font.setLetterSpacing(QFont::AbsoluteSpacing, -QFontMetricsF(font).horizontalAdvance(u' '));
            label->setFont(font);
            // Confirms that the font really behaves this way before the case relies on it.
            QCOMPARE(twipsWidth(label, "a  "), twipsWidth(label, "a "));
        }
        form.txtCount->resize(width, 22);
        label->setText(caption);
        placeControlsInCaption(label, {form.txtCount});
        // Without a placeholder there is no place to go, so the control keeps its x of 0.
        if (!caption.contains(u'%'))
            QCOMPARE(form.txtCount->x(), 0);
        // The second condition separates the empty caption, which is compared exactly, from the
        // row whose expected text was left open.
        if (!expected.isEmpty() || caption.isEmpty())
            QCOMPARE(label->text(), expected);
        else
            QVERIFY(label->text().startsWith("a  ") && label->text().endsWith(" b")
                && !label->text().contains('%'));
        QVERIFY(form.isEnabled());
    }

    void dressesOnlyTheStandardButtonsTheFormHas()
    {
        test::TestDir dir;
        // The file has a text for OK, none for Cancel, and one for cmdNext, a button that this
        // form does not have and that must do no harm.
        appState().strLngFile
            = dir.createFile("t.lng", "[Buttons]\r\ncmdOKToolTip=Carry out\r\ncmdNextToolTip=x\r\n");
        auto& form = FormLoader::load<frmHelpers>();
        auto* ok = form.controls().get<QPushButton>(u"cmdOK");
        auto* cancel = form.controls().get<QPushButton>(u"cmdCancel");
        auto* other = form.controls().get<QPushButton>(u"cmdOther");
        // A designed tooltip does not survive a missing key: it is replaced by an empty text,
        // while the icon is set all the same.
        cancel->setToolTip("designed");
        setStandardButtons(form);
        QCOMPARE(ok->toolTip(), QString("Carry out"));
        QCOMPARE(cancel->toolTip(), QString()); // its key is missing
        QVERIFY(!ok->icon().isNull() && !cancel->icon().isNull());
        QVERIFY(other->icon().isNull());
        QCOMPARE(other->toolTip(), QString());
    }

    void coloursTheFormAndItsPlainControls()
    {
        appState().lngDlgBackColor = 8438015;
        // Windows colours hold red in the lowest byte, so 0x0000FF is expected to come out as
        // QColor(255, 0, 0).
        appState().lngDlgForeColor = 0x0000FF;
        auto& form = FormLoader::load<frmHelpers>();
        // Taken before colouring, to show that the background of a text box is left alone.
        const QColor textBase = form.txtCount->palette().color(QPalette::Base);
        // With -1 the colours come from the application state; other values, as in the later call,
        // take their place.
        setDialogColors(form, -1, -1);
        QCOMPARE(form.palette().color(QPalette::Window), colorFromWindows(8438015));
        QCOMPARE(form.lblSentence->palette().color(QPalette::Window), colorFromWindows(8438015));
        QCOMPARE(form.lblSentence->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(form.txtCount->palette().color(QPalette::Base), textBase);
        setDialogColors(form, 0xFFFFFF, 0);
        QCOMPARE(form.lblSentence->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void checkBoxesOptionButtonsAndLabelsArePaintedInTheDialogColour()
    {
        appState().lngDlgBackColor = 8438015;
        appState().lngDlgForeColor = 0;
        auto& form = FormLoader::load<frmColoured>();
        setDialogColors(form, -1, -1);
        form.show();
        // The controls are grabbed after the window has really appeared, when layout and styling
        // are done.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QWidget* control : std::as_const(form.plain)) {
            const QImage image = control->grab().toImage();
            // Right of the short text, where only the background shows.
            QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() / 2)), colorFromWindows(8438015));
        }
        FormLoader::unload<frmColoured>();
    }

    void paintsTheDiagonalGradientWithExactCorners()
    {
        const QImage image = gradientImage(QSize(200, 150), GradientBlue, GradientWhite);
        const QRgb blue = qRgb(10, 100, 197);
        const QRgb white = qRgb(255, 255, 255);
        // Corners are compared exactly and at the last pixel, 199 and 149, so a gradient that ends
        // one step early or late fails.
        QCOMPARE(image.pixel(0, 0), blue);
        QCOMPARE(image.pixel(199, 149), blue);
        QCOMPARE(image.pixel(199, 0), white);
        QCOMPARE(image.pixel(0, 149), white);
        // Halfway between a blue corner and the diagonal the channels lie halfway too.
        const QColor middle = image.pixelColor(50, 37);
        // The point (50, 37) lies about a quarter of the way along both sides, halfway from the
        // blue corner to the white diagonal through the centre. Red should be near 132 and blue
        // near 226; the tolerance of 2 covers rounding.
        QVERIFY(qAbs(middle.red() - (10 + 255) / 2) <= 2);
        QVERIFY(qAbs(middle.blue() - (197 + 255) / 2) <= 2);
        // An empty size gives a null image. A single pixel has no distance to spread the colours
        // over and takes the first one.
        QVERIFY(gradientImage(QSize(0, 0), GradientBlue, GradientWhite).isNull());
        const QImage line = gradientImage(QSize(1, 1), GradientBlue, GradientWhite);
        QCOMPARE(line.pixel(0, 0), blue);
    }

    void renewsThePaintedGradientWithTheWindowsSize()
    {
        QWidget window;
        window.resize(120, 80);
        paintGradient(&window, GradientBlue, GradientWhite);
        // Resized after painting, so the corners below are right just when the gradient is drawn
        // again for 300 by 100.
        window.resize(300, 100);
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixel(0, 0), qRgb(10, 100, 197));
        QCOMPARE(shot.pixel(299, 99), qRgb(10, 100, 197));
        QCOMPARE(shot.pixel(299, 0), qRgb(255, 255, 255));
        // A second call on the same window has to replace the colours and reuse the helper object
        // instead of adding another child.
        paintGradient(&window, GradientWhite, GradientBlue);
        QCOMPARE(window.grab().toImage().pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(window.children().size(), 1); // one keeper, however often painted
    }

    // The gradient is light in every theme: the text on it keeps a dark ink.
    void writesOnTheGradientInADarkInkInEveryTheme()
    {
        // The palette belongs to the whole application, and QVERIFY2 leaves the function on
        // failure. The guard restores the light palette on every way out, so that later cases are
        // not run in the dark theme.
        const auto restore = qScopeGuard([] { QApplication::setPalette(test::lightPalette()); });
        for (const QPalette& theme : {test::lightPalette(), test::darkPalette()}) {
            QApplication::setPalette(theme);
            QWidget window;
            window.resize(300, 100);
            auto* label = new QLabel(QStringLiteral("Renaming action:"), &window);
            label->move(60, 40);
            paintGradient(&window, GradientBlue, GradientWhite);
            window.show();
            // The contrast is measured on the window as painted, and a failure prints the value
            // reached.
            const double measured = test::textContrast(&window, label);
            QVERIFY2(measured >= 4.5, qPrintable(QString::number(measured)));
        }
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below it.
QTEST_MAIN(TestControlHelpers)
#include "test_control_helpers.moc"
