/*
 * Shows a CHM help file in its own window, reading every page, image and style sheet straight from
 * the file through chmlib. ChmFile owns the open file and is shared by the window and its
 * ChmBrowser, which serves the browser's resource requests from it. HelpWindow builds the contents
 * tree and keyword list from the file's sitemaps and turns clicks and links into page loads.
 * QtHelpViewer::Impl keeps one window per file: open() must run before show(), and a different
 * file closes the old window first. The window deletes itself on close, so the guarded pointer
 * then reads null and the next request builds a new one.
 */
#include "program/qt/qt_help.h"

#include <chm_lib.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <vector>

#include "program/qt/qt_text.h"

namespace velk {

namespace {

// Page shown for the Contents button and as the fallback when a requested page is missing.
constexpr const char* kIndexPage = "html/index.htm";

// A CHM file opened with chmlib.
class ChmFile {
 public:
  // A failed open leaves file_ null; ok(), read() and has() all check for that.
  explicit ChmFile(const QString& path) : file_(chm_open(QFile::encodeName(path).constData())) {}
  ~ChmFile() {
    if (file_) chm_close(file_);
  }
  // Copying is deleted so only one object ever closes a given handle.
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;
  bool ok() const { return file_ != nullptr; }
  // Object at a path inside the file ("html/00001.htm"); empty when missing.
  QByteArray read(const QString& inner) const {
    // An empty path (as findSitemap gives when no sitemap exists) yields no data rather than a
    // lookup.
    if (!file_ || inner.isEmpty()) return {};
    // chmlib resolves paths from the root, so "html/a.htm" and "/html/a.htm" both become
    // "/html/a.htm".
    QString p = inner.startsWith('/') ? inner : "/" + inner;
    chmUnitInfo ui;
    if (chm_resolve_object(file_, p.toUtf8().constData(), &ui) != CHM_RESOLVE_SUCCESS) return {};
    if (ui.length > (64u << 20)) return {};  // no help object is that large
    // The buffer is sized to the object's length, then cut to the bytes actually retrieved; a
    // failed or zero-byte read gives an empty array.
    QByteArray data(static_cast<qsizetype>(ui.length), '\0');
    LONGINT64 got = chm_retrieve_object(file_, &ui, reinterpret_cast<unsigned char*>(data.data()), 0,
                                        static_cast<LONGINT64>(ui.length));
    data.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
    return data;
  }
  bool has(const QString& inner) const {
    if (!file_) return false;
    QString p = inner.startsWith('/') ? inner : "/" + inner;
    chmUnitInfo ui;
    return chm_resolve_object(file_, p.toUtf8().constData(), &ui) == CHM_RESOLVE_SUCCESS;
  }

 private:
  chmFile* file_;
};

// One entry of a sitemap file (.hhc contents or .hhk index).
struct SitemapEntry {
  int depth = 0;
  QString name;
  QString local;  // path inside the file, without the leading '/'
};

// "&amp;" is replaced last so that a text such as "&amp;lt;" becomes the literal "&lt;" and is not
// decoded a second time into "<".
QString decodeEntities(QString s) {
  s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'");
  return s.replace("&amp;", "&");
}

// Reads the <UL>/<OBJECT type="text/sitemap"> structure of a sitemap file.
std::vector<SitemapEntry> parseSitemap(const QString& text) {
  std::vector<SitemapEntry> out;
  static const QRegularExpression tag(R"(<\s*(/?)\s*([A-Za-z]+)([^>]*)>)");
  static const QRegularExpression attr(R"re(([A-Za-z]+)\s*=\s*"([^"]*)")re");
  // Starts at -1 so the outermost <UL> is level 0; entries outside any list are clamped to 0.
  int depth = -1;
  bool inObject = false;
  SitemapEntry entry;
  for (auto it = tag.globalMatch(text); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    bool closing = !m.captured(1).isEmpty();
    QString name = m.captured(2).toLower();
    if (name == "ul") {
      depth += closing ? -1 : 1;
    } else if (name == "object") {
      if (!closing) {
        // Objects of another type are skipped, and their params are ignored while inObject is
        // false.
        inObject = m.captured(3).contains("text/sitemap", Qt::CaseInsensitive);
        entry = SitemapEntry{};
        entry.depth = depth < 0 ? 0 : depth;
      } else if (inObject) {
        inObject = false;
        if (!entry.name.isEmpty()) out.push_back(entry);
      }
    } else if (name == "param" && inObject) {
      QString pname, pvalue;
      for (auto a = attr.globalMatch(m.captured(3)); a.hasNext();) {
        QRegularExpressionMatch am = a.next();
        if (am.captured(1).compare("name", Qt::CaseInsensitive) == 0)
          pname = am.captured(2);
        else if (am.captured(1).compare("value", Qt::CaseInsensitive) == 0)
          pvalue = decodeEntities(am.captured(2));
      }
      if (pname.compare("Name", Qt::CaseInsensitive) == 0 && entry.name.isEmpty())
        entry.name = pvalue;
      else if (pname.compare("Local", Qt::CaseInsensitive) == 0 && entry.local.isEmpty())
        entry.local = pvalue.startsWith('/') ? pvalue.mid(1) : pvalue;
    }
  }
  return out;
}

// The contents and index files the CHM names in its project, found by the
// usual names when the system record does not say.
QString findSitemap(const ChmFile& chm, const char* ext) {
  // Tried in this order, first match wins; with none the empty result makes the caller's read and
  // parse give no entries.
  for (const QString& name :
       {QString("/velk.") + ext, QString("/index.") + ext, QString("/contents.") + ext, QString("/toc.") + ext})
    if (chm.has(name)) return name;
  return {};
}

class ChmBrowser : public QTextBrowser {
 public:
  // Links are not followed by the browser itself; anchorClicked goes to HelpWindow::follow
  // instead.
  explicit ChmBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
  }
  void setChm(std::shared_ptr<ChmFile> chm) { chm_ = std::move(chm); }
  // Answers only scheme-less URLs from the CHM; anything else, or a missing object, returns an
  // empty QVariant. Images are decoded, and HTML and style sheets are returned as UTF-8 text.
  // Other types get the raw bytes.
  QVariant loadResource(int type, const QUrl& url) override {
    if (!chm_ || !url.scheme().isEmpty()) return {};
    QByteArray data = chm_->read(url.path());
    if (data.isEmpty()) return {};
    if (type == QTextDocument::ImageResource) return QImage::fromData(data);
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
      return QString::fromUtf8(data);
    return data;
  }

 private:
  std::shared_ptr<ChmFile> chm_;
};

class HelpWindow : public QWidget {
 public:
  HelpWindow() {
    // Paired with the QPointer in QtHelpViewer::Impl, so a closed window is freed and the pointer
    // goes null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QApplication::applicationName().isEmpty() ? "Help" : QApplication::applicationName() + " Help");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "Back");
    back_->setShortcut(QKeySequence::Back);
    forward_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "Forward");
    forward_->setShortcut(QKeySequence::Forward);
    QAction* home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), "Contents");
    layout->addWidget(bar);

    auto* split = new QSplitter(this);
    tabs_ = new QTabWidget(split);
    contents_ = new QTreeWidget(tabs_);
    contents_->setHeaderHidden(true);
    tabs_->addTab(contents_, "Contents");
    auto* indexPane = new QWidget(tabs_);
    auto* indexLayout = new QVBoxLayout(indexPane);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    filter_ = new QLineEdit(indexPane);
    filter_->setPlaceholderText("Type a keyword");
    filter_->setClearButtonEnabled(true);
    keywords_ = new QListWidget(indexPane);
    indexLayout->addWidget(filter_);
    indexLayout->addWidget(keywords_);
    tabs_->addTab(indexPane, "Index");
    browser_ = new ChmBrowser(split);
    split->addWidget(tabs_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({230, 670});
    layout->addWidget(split, 1);

    // Falls back to a fixed 1280×800 area when there is no primary screen.
    QRect area =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // At most 920×680, and at least 80 px smaller than the available area in each direction.
    resize(qMin(920, area.width() - 80), qMin(680, area.height() - 80));
    move(area.center() - rect().center());  // on screen, whatever opened it
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The Escape shortcut fires while focus is in any child, such as the browser or the filter
    // field.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(home, &QAction::triggered, this, [this] { go(kIndexPage); });
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { follow(link); });
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl&) { updateTitle(); });
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { goItem(item); });
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { goItem(item); });
    connect(keywords_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { goKeyword(item); });
    connect(keywords_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { goKeyword(item); });
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& t) { filterKeywords(t); });
    // Return in the filter field opens the first keyword still visible after filtering, if any.
    connect(filter_, &QLineEdit::returnPressed, this, [this] {
      for (int i = 0; i < keywords_->count(); ++i)
        if (!keywords_->item(i)->isHidden()) return goKeyword(keywords_->item(i));
    });
    // Both start disabled; the browser's availability signals enable them once there is history.
    back_->setEnabled(false);
    forward_->setEnabled(false);
  }

  void setChm(std::shared_ptr<ChmFile> chm) {
    chm_ = chm;
    browser_->setChm(chm);
    // History is cleared so Back cannot reach pages of a previously loaded file.
    browser_->clearHistory();
    loadSitemaps();
  }

  // Shows a page ("html/00901.htm"); false when the file lacks it.
  bool go(const QString& page) {
    // Checks the file first so a missing page leaves the current page and the history unchanged.
    if (!chm_ || !chm_->has(page)) return false;
    // The leading slash matters: page() strips it again, and ChmBrowser reads the URL path.
    browser_->setSource(QUrl("/" + page));
    return true;
  }
  QString page() const { return browser_->source().path().mid(1); }
  // Selects tab 0, the contents tree.
  void showIndexTab() { tabs_->setCurrentIndex(0); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      close();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  void follow(const QUrl& link) {
    // Resolved against the current page so relative links such as "00902.htm" or "#part" work.
    QUrl url = browser_->source().resolved(link);
    QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
      QDesktopServices::openUrl(url);
      return;
    }
    if (!url.scheme().isEmpty()) return;  // links into other help files are not followed
    // A link to a fragment of the page already shown only scrolls, so no reload or history entry
    // is made.
    if (url.path() == browser_->source().path() && url.hasFragment()) {
      browser_->scrollToAnchor(url.fragment());
      return;
    }
    if (chm_ && chm_->has(url.path())) browser_->setSource(url);
  }

  void goItem(QTreeWidgetItem* item) {
    if (item) go(item->data(0, Qt::UserRole).toString());
  }
  void goKeyword(QListWidgetItem* item) {
    if (item) go(item->data(Qt::UserRole).toString());
  }

  // Hides keywords not containing the text, ignoring case; an empty text shows all. The first
  // visible one becomes current, so Return can open it.
  void filterKeywords(const QString& text) {
    bool first = true;
    for (int i = 0; i < keywords_->count(); ++i) {
      QListWidgetItem* item = keywords_->item(i);
      bool show = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
      item->setHidden(!show);
      if (show && first) {
        keywords_->setCurrentItem(item);
        first = false;
      }
    }
  }

  void loadSitemaps() {
    contents_->clear();
    keywords_->clear();
    QString hhc = findSitemap(*chm_, "hhc");
    std::vector<QTreeWidgetItem*> parents;
    for (const SitemapEntry& e : parseSitemap(QString::fromUtf8(chm_->read(hhc)))) {
      while (static_cast<int>(parents.size()) > e.depth) parents.pop_back();
      auto* item = parents.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
      item->setText(0, e.name);
      item->setData(0, Qt::UserRole, e.local);
      parents.push_back(item);
    }
    // Open the short branches (the menus); long ones (the messages) stay closed.
    for (int i = 0; i < contents_->topLevelItemCount(); ++i) {
      QTreeWidgetItem* top = contents_->topLevelItem(i);
      // A top-level branch opens only with 12 children or fewer.
      top->setExpanded(top->childCount() <= 12);
    }
    QString hhk = findSitemap(*chm_, "hhk");
    for (const SitemapEntry& e : parseSitemap(QString::fromUtf8(chm_->read(hhk)))) {
      auto* item = new QListWidgetItem(e.name, keywords_);
      item->setData(Qt::UserRole, e.local);
    }
    // The Index tab is disabled when the file has no keyword entries.
    tabs_->setTabEnabled(1, keywords_->count() > 0);
  }

  void updateTitle() {
    QString base = QApplication::applicationName().isEmpty() ? "Help" : QApplication::applicationName() + " Help";
    QString t = browser_->documentTitle();
    // The page title is prefixed only when it is set and differs from the base title.
    setWindowTitle(t.isEmpty() || t == base ? base : t + " - " + base);
  }

  std::shared_ptr<ChmFile> chm_;
  ChmBrowser* browser_;
  QTabWidget* tabs_;
  QTreeWidget* contents_;
  QListWidget* keywords_;
  QLineEdit* filter_;
  QAction* back_;
  QAction* forward_;
};

}  // namespace

struct QtHelpViewer::Impl {
  QString file;
  std::shared_ptr<ChmFile> chm;
  QPointer<HelpWindow> window;

  // Compares absolute paths, so the same file named in two ways is opened once. A new file first
  // closes the old window and forgets the old file. On failure chm stays null and file empty, so
  // the next call tries again.
  bool open(const std::u16string& helpFile) {
    QString f = QFileInfo(qs(helpFile)).absoluteFilePath();
    if (f != file || !chm) {
      if (window) window->close();
      chm.reset();
      file.clear();
      auto c = std::make_shared<ChmFile>(f);
      if (!c->ok()) return false;
      chm = c;
      file = f;
    }
    if (!window) {
      window = new HelpWindow;
      window->setChm(chm);
    }
    return true;
  }

  // Qt applies a change of window modality only when the window is shown, so the window is hidden
  // before the change and shown again below.
  void present() {
    // A help window opened from a modal dialog must take input itself, or
    // the dialog's modality would block it.
    QWidget* modal = QApplication::activeModalWidget();
    Qt::WindowModality want = modal && modal != window ? Qt::ApplicationModal : Qt::NonModal;
    if (window->windowModality() != want) {
      window->hide();
      window->setWindowModality(want);
    }
    window->show();
    window->raise();
    window->activateWindow();
  }

  bool show(const QString& page) {
    // If neither page loads, the window keeps whatever page it already had. With no page at all it
    // returns false without presenting.
    if (!window->go(page) && !window->go(kIndexPage)) {
      // Neither the page nor an index page: the file's first contents entry.
      if (window->page().isEmpty()) return false;
    }
    present();
    return true;
  }
};

QtHelpViewer::QtHelpViewer() : impl_(std::make_unique<Impl>()) {}
// Closing also deletes the window, because it is set to delete on close.
QtHelpViewer::~QtHelpViewer() { closeAll(); }

bool QtHelpViewer::showIndex(const std::u16string& helpFile) {
  if (!impl_->open(helpFile)) return false;
  impl_->window->showIndexTab();
  return impl_->show(kIndexPage);
}

bool QtHelpViewer::showTopic(const std::u16string& helpFile, const std::u16string& page) {
  if (!impl_->open(helpFile)) return false;
  return impl_->show(qs(page));
}

bool QtHelpViewer::canRead(const std::u16string& helpFile) {
  // Opens the file only to test it; the handle closes again when chm goes out of scope.
  ChmFile chm(QFileInfo(qs(helpFile)).absoluteFilePath());
  return chm.ok();
}

void QtHelpViewer::closeAll() {
  if (impl_->window) impl_->window->close();
}

QWidget* QtHelpViewer::window() const { return impl_->window; }

QString QtHelpViewer::currentPage() const { return impl_->window ? impl_->window->page() : QString(); }

}  // namespace velk
