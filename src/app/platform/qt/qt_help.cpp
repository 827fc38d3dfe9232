/*
 * Shows pages of a CHM help file in a text browser window. QtHelpViewer hands each request to
 * Impl, which opens the file through ChmFile and creates a ChmBrowser if there is no window yet,
 * then points the browser at a page. The browser gets every link, picture and style sheet straight
 * out of the archive through the same shared ChmFile, so the file stays open while either Impl or
 * a live browser holds it. The window deletes itself when closed, and a QPointer lets Impl notice
 * that it is gone.
 */
#include "app/platform/qt/qt_help.h"

#include <chm_lib.h>

#include <QByteArray>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

namespace velk {

namespace {

// Copies by the stored length, so embedded null characters are kept.
QString qs(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// A CHM file opened with chmlib.
class ChmFile {
 public:
  // The path goes through the local 8-bit encoding because chm_open takes a narrow name; a failed
  // open leaves file_ null, which ok() reports and read() turns into empty data.
  explicit ChmFile(const QString& path) : file_(chm_open(path.toLocal8Bit().constData())) {}
  ~ChmFile() {
    if (file_) chm_close(file_);
  }
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;
  bool ok() const { return file_ != nullptr; }
  // Object at a path inside the file ("/html/00001.htm"); empty when missing.
  QByteArray read(const QString& inner) const {
    if (!file_) return {};
    // Paths inside the archive are absolute, so "html/index.htm" is looked up as
    // "/html/index.htm".
    QString p = inner.startsWith('/') ? inner : "/" + inner;
    chmUnitInfo ui;
    if (chm_resolve_object(file_, p.toUtf8().constData(), &ui) != CHM_RESOLVE_SUCCESS) return {};
    // The buffer is sized from the directory entry, then cut to what was actually retrieved;
    // callers treat empty data as missing, so an object of length 0 looks absent.
    QByteArray data(static_cast<qsizetype>(ui.length), '\0');
    LONGINT64 got = chm_retrieve_object(file_, &ui, reinterpret_cast<unsigned char*>(data.data()), 0, ui.length);
    data.resize(static_cast<qsizetype>(got));
    return data;
  }

 private:
  chmFile* file_;
};

class ChmBrowser : public QTextBrowser {
 public:
  explicit ChmBrowser(std::shared_ptr<ChmFile> chm) : chm_(std::move(chm)) {
    setOpenLinks(true);
    setOpenExternalLinks(false);
    resize(640, 520);
  }
  // Each resource is looked up in the CHM by URL path first, and only a miss falls back to
  // QTextBrowser's own loading. HTML and style sheets are decoded from UTF-8, and anything else
  // goes back as raw bytes.
  QVariant loadResource(int type, const QUrl& url) override {
    QByteArray data = chm_->read(url.path());
    if (data.isEmpty()) return QTextBrowser::loadResource(type, url);
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
      return QString::fromUtf8(data);
    return data;
  }

 private:
  std::shared_ptr<ChmFile> chm_;
};

}  // namespace

struct QtHelpViewer::Impl {
  QString file;
  std::shared_ptr<ChmFile> chm;
  QPointer<ChmBrowser> window;

  // The file is reopened only when another name is asked for or none is open; a failed open
  // returns false and keeps the previous file and window.
  bool open(const std::u16string& helpFile) {
    QString f = qs(helpFile);
    if (f != file || !chm) {
      auto c = std::make_shared<ChmFile>(f);
      if (!c->ok()) return false;
      chm = c;
      file = f;
      if (window) window->close();
    }
    if (!window) {
      window = new ChmBrowser(chm);
      // The window frees itself when closed, and once it is deleted the QPointer reads null, so a
      // later open builds a new browser.
      window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return true;
  }
  bool show(const QString& page) {
    // Needs a successful open first. It reads the whole page once to test that it exists, so a
    // missing topic returns false and no empty page is shown. The URL gets a leading "/", and the
    // title falls back to "Help".
    if (chm->read(page).isEmpty()) return false;
    window->setSource(QUrl("/" + page));
    window->setWindowTitle(window->documentTitle().isEmpty() ? "Help" : window->documentTitle());
    window->show();
    window->raise();
    return true;
  }
};

QtHelpViewer::QtHelpViewer() : impl_(std::make_unique<Impl>()) {}
QtHelpViewer::~QtHelpViewer() { closeAll(); }

bool QtHelpViewer::showIndex(const std::u16string& helpFile) {
  if (!impl_->open(helpFile)) return false;
  return impl_->show("html/index.htm");
}

bool QtHelpViewer::showTopic(const std::u16string& helpFile, const std::u16string& page) {
  if (!impl_->open(helpFile)) return false;
  return impl_->show(qs(page));
}

void QtHelpViewer::closeAll() {
  if (impl_->window) impl_->window->close();
}

}  // namespace velk
