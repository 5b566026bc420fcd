/*
 * Drives Form and FormLoader through a small probe dialog whose life steps raise static counters,
 * which the tests compare after loading, showing, closing and unloading it. Before each test
 * init() zeroes the counters, and afterwards cleanup() unloads the forms, so that the next test's
 * first load builds a new probe. Control lookup, window placement and the conversion of Windows
 * colour numbers are checked as well. The tests create real widgets and read the application
 * palette, so the main function has to set up a GUI application.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/Form.h"
#include "platform/ui/windows_colors.h"

using namespace kalvo;

namespace {

// A small window whose life steps count what happened to it.
class frmProbe final : public QDialog, public Form {
public:
    frmProbe()
        : Form(this, QStringLiteral("frmProbe"))
    {
        auto* layout = new QVBoxLayout(this);
        // The order of these addControl() calls matters: the lookup test expects entries() to list
        // the controls in just this order.
        layout->addWidget(addControl(new QLineEdit(this), "txtName"));
        layout->addWidget(addControl(new QRadioButton(this), "optMode", 0));
        layout->addWidget(addControl(new QRadioButton(this), "optMode", 1));
        layout->addWidget(addControl(new QCheckBox(this), "chkKeep"));
        layout->addWidget(addControl(new QComboBox(this), "cmbKind"));
        layout->addWidget(addControl(new QListWidget(this), "lstItems"));
        layout->addWidget(addControl(new QPushButton(this), "cmdOK"));
    }

    // The counters are static so that they add up over instances: loads reaches 2 only because a
    // second probe is built after the first was unloaded.
    static inline int loads = 0;
    static inline int activations = 0;
    static inline int unloads = 0;
    bool keepOpen = false;

protected:
    void formLoad() override { ++loads; }
    void formActivate() override { ++activations; }
    // Writes the flag either way, so the same form can refuse one close and allow the next.
    void formQueryUnload(bool& cancel) override { cancel = keepOpen; }
    void formUnload() override { ++unloads; }
};

} // namespace

class TestForms final : public QObject {
    Q_OBJECT

private slots:
    void init() { frmProbe::loads = frmProbe::activations = frmProbe::unloads = 0; }
    void cleanup() { FormLoader::unloadAll(); }

    void findsControlsByNameAndIndexWithoutCase()
    {
        auto& form = FormLoader::load<frmProbe>();
        // Both option buttons count, though they share a name: five single controls and two
        // indexed ones make 7.
        QCOMPARE(form.controls().entries().size(), std::size_t(7));
        QCOMPARE(form.controls().find(u"OPTMODE", 1)->objectName(), QStringLiteral("optMode(1)"));
        // A name registered only with indices finds nothing when asked for without one.
        QVERIFY(form.controls().find(u"optMode") == nullptr);
        QVERIFY(form.controls().get<QLineEdit>(u"txtname") != nullptr);
        QCOMPARE(form.controls().indices(u"optMode"), (std::vector<int> {0, 1}));
        QCOMPARE(form.formWindow()->findChild<QCheckBox*>("chkKeep"), form.controls().find(u"chkKeep"));

        const std::vector<ControlKind> kinds {ControlKind::TextBox, ControlKind::OptionButton,
            ControlKind::OptionButton, ControlKind::CheckBox, ControlKind::ComboBox, ControlKind::ListBox,
            ControlKind::CommandButton};
        for (std::size_t i = 0; i < kinds.size(); ++i)
            QCOMPARE(form.controls().entries()[i].kind, kinds[i]);
    }

    void loadsOnceActivatesOnShowAndReloadsAfterUnload()
    {
        auto& first = FormLoader::load<frmProbe>();
        QCOMPARE(&FormLoader::load<frmProbe>(), &first);
        QCOMPARE(frmProbe::loads, 1);
        first.show();
        QCOMPARE(frmProbe::activations, 1);
        QVERIFY(first.isFirstActivation());
        first.unload();
        QCOMPARE(frmProbe::unloads, 1);
        QVERIFY(FormLoader::loaded<frmProbe>() == nullptr);
        // Carries out deletions posted with deleteLater() now, as no event loop runs here to do
        // it. The reference first must not be used from here on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        FormLoader::load<frmProbe>();
        QCOMPARE(frmProbe::loads, 2);
    }

    void closingCanBeCancelled()
    {
        auto& form = FormLoader::load<frmProbe>();
        form.show();
        form.keepOpen = true;
        QVERIFY(!form.close());
        QCOMPARE(frmProbe::unloads, 0);
        QCOMPARE(FormLoader::loaded<frmProbe>(), &form);
        form.keepOpen = false;
        QVERIFY(form.close());
        QCOMPARE(frmProbe::unloads, 1);
        QVERIFY(FormLoader::loaded<frmProbe>() == nullptr);
    }

    // A window hidden and placed again (the place a user's settings give it before it comes
    // back) is stored where it was put, not where it stood when it was last shown.
    void aHiddenWindowPlacedAgainIsStoredWhereItWasPut()
    {
        auto& form = FormLoader::load<frmProbe>();
        form.moveFrameTo(QPoint(40, 30));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.move(120, 90);
        // The window system may move a visible window with a delay, so this polls; the hidden
        // window below has to report its new place at once.
        QTRY_COMPARE(form.framePlace(), QPoint(120, 90));
        form.hide();
        form.moveFrameTo(QPoint(300, 200));
        QCOMPARE(form.framePlace(), QPoint(300, 200));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.framePlace(), QPoint(300, 200));
    }

    void convertsWindowsColourNumbers()
    {
        // The lowest byte is red: 8438015 is 0x80C0FF, so red is 0xFF (255), green 0xC0 (192) and
        // blue 0x80 (128).
        QCOMPARE(colorFromWindows(8438015), QColor(255, 192, 128));
        QCOMPARE(colorToWindows(QColor(10, 100, 197)), 12936202);
        QCOMPARE(colorToWindows(colorFromWindows(0xFFFFFF)), 0xFFFFFF);
        // With the top bit set the number names a system colour, here looked up in the palette;
        // read as plain bytes it would give the near-black (5, 0, 0).
        QCOMPARE(colorFromWindows(0x80000005), QApplication::palette().color(QPalette::Base));
    }
};

QTEST_MAIN(TestForms)
#include "test_forms.moc"
