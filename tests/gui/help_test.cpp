// The help window on the program's own help file: pages, links, images,
// history, contents and index.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTemporaryFile>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include "program/qt/qt_help.h"

namespace {

// UTF-16 path, the form the viewer's calls take.
const std::u16string kHelpFile = QString(VELK_PROGRAM_DIR "/velk.chm").toStdU16String();

// Takes the folder only from the build-time macro and does not check whether the save worked.
void shoot(QWidget* w, const char* name) {
  QDir().mkpath(VELK_SHOT_DIR);
  w->grab().save(QString(VELK_SHOT_DIR "/") + name + ".png");
}

}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  // init runs before each test function, so every test is skipped when the help file is absent.
  void init() {
    if (!QFileInfo::exists(QString::fromStdU16String(kHelpFile))) QSKIP("velk.chm has not been built");
  }

  void topicLinksHistoryAndImages() {
    velk::QtHelpViewer viewer;
    QVERIFY(viewer.showTopic(kHelpFile, u"html/00901.htm"));
    QWidget* w = viewer.window();
    QVERIFY(w && w->isVisible());
    QCOMPARE(viewer.currentPage(), QString("html/00901.htm"));
    QVERIFY(w->windowTitle().contains("File menu"));
    auto* browser = w->findChild<QTextBrowser*>();
    QVERIFY(browser);
    QVERIFY(browser->toPlainText().contains("Save as"));
    shoot(w, "help_file_menu");

    // A relative link, then back and forward.
    emit browser->anchorClicked(QUrl("11000.htm"));
    // The link resolves against the current page's folder: 11000.htm from html/00901.htm gives
    // html/11000.htm.
    QCOMPARE(viewer.currentPage(), QString("html/11000.htm"));
    // The picture is looked up by absolute path in the browser's document resources; a 96 by 48
    // size shows it was read from the help file.
    QImage picture =
        browser->document()->resource(QTextDocument::ImageResource, QUrl("/html/velk.png")).value<QImage>();
    QCOMPARE(picture.size(), QSize(96, 48));
    shoot(w, "help_start_page");
    // backward and forward step through the browser's history, and currentPage follows each step.
    browser->backward();
    QCOMPARE(viewer.currentPage(), QString("html/00901.htm"));
    browser->forward();
    QCOMPARE(viewer.currentPage(), QString("html/11000.htm"));

    // A link to a page the file lacks leaves the page as it is.
    emit browser->anchorClicked(QUrl("99999.htm"));
    QCOMPARE(viewer.currentPage(), QString("html/11000.htm"));
  }

  void indexContentsAndMissingTopic() {
    velk::QtHelpViewer viewer;
    QVERIFY(viewer.showIndex(kHelpFile));
    QCOMPARE(viewer.currentPage(), QString("html/index.htm"));
    auto* tree = viewer.window()->findChild<QTreeWidget*>();
    auto* keywords = viewer.window()->findChild<QListWidget*>();
    QVERIFY(tree && keywords);
    // At least five contents entries and more than twenty keywords show that both lists were
    // filled from the file.
    QVERIFY(tree->topLevelItemCount() >= 5);
    QVERIFY(keywords->count() > 20);
    // Choosing a keyword shows its page.
    QList<QListWidgetItem*> hits = keywords->findItems("message 197", Qt::MatchExactly);
    QCOMPARE(hits.size(), 1);
    emit keywords->itemClicked(hits.first());
    QCOMPARE(viewer.currentPage(), QString("html/50197.htm"));
    shoot(viewer.window(), "help_message_page");

    // A topic the file does not hold: the index page instead.
    QVERIFY(viewer.showTopic(kHelpFile, u"html/12345.htm"));
    QCOMPARE(viewer.currentPage(), QString("html/index.htm"));
  }

  void missingFileAndCloseAll() {
    velk::QtHelpViewer viewer;
    // Only an unreadable file makes showTopic return false.
    QVERIFY(!viewer.showTopic(u"/nonexistent/velk.chm", u"html/00901.htm"));
    QVERIFY(viewer.showTopic(kHelpFile, u"html/00905.htm"));
    QPointer<QWidget> w = viewer.window();
    // The window is deleted later, not inside closeAll, so the QPointer is polled until it goes
    // null.
    viewer.closeAll();
    QTRY_VERIFY(w.isNull());
    QVERIFY(viewer.window() == nullptr);
    // It opens again after closing.
    QVERIFY(viewer.showTopic(kHelpFile, u"html/00905.htm"));
    QVERIFY(viewer.window());
    // On screen, and Escape closes it.
    QPointer<QWidget> again = viewer.window();
    QRect screen = QApplication::primaryScreen()->availableGeometry();
    // The window's frame centre must lie in the primary screen's available area.
    QVERIFY(screen.contains(again->frameGeometry().center()));
    // Escape closes the window and it is deleted, so the QPointer goes null again.
    QTest::keyClick(again, Qt::Key_Escape);
    QTRY_VERIFY(again.isNull());
  }

  void damagedFileIsNotReadable() {
    velk::QtHelpViewer viewer;
    QVERIFY(viewer.canRead(kHelpFile));
    QTemporaryFile damaged;
    QVERIFY(damaged.open());
    // The file starts with the ITSF signature but holds nothing more: canRead must reject it, so
    // the signature alone is not enough.
    damaged.write("ITSF but nothing a help file holds");
    damaged.close();
    QVERIFY(!viewer.canRead(damaged.fileName().toStdU16String()));
    QVERIFY(!viewer.canRead(u"/nonexistent/velk.chm"));
  }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
