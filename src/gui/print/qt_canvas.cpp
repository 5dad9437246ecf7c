#include "gui/print/qt_canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <algorithm>
#include <array>
#include <optional>

#include "core/common/date_text.h"
#include "core/common/messages.h"
#include "core/platform/atomic_file.h"
#include "core/platform/byte_order.h"
#include "core/platform/codepage.h"
#include "core/printing/print_engine.h"
#include "core/settings/settings_store.h"

namespace kv::printing {

namespace {

QString FromCp1252(std::string_view text) {
  return QString::fromStdString(platform::Cp1252ToUtf8(text));
}

QFont ToQFont(const CanvasFont& f) {
  QFont q = QGuiApplication::font();
  if (f.size > 0) q.setPointSize(f.size);
  // A stored height is the platform's font height in screen pixels, 96 to
  // the inch (as the font dialog and the preset settings give it), so it is
  // turned into points and comes out at the printer's resolution as large as
  // on the screen, not as that many of the printer's dots.
  constexpr double kPointsPerScreenPixel = 72.0 / 96.0;
  if (f.height < 0) {
    q.setPointSizeF(-f.height * kPointsPerScreenPixel);
  } else if (f.height > 0) {
    // A cell height includes the internal leading of about a fifth.
    q.setPointSizeF(std::max(1.0, f.height * 0.8) * kPointsPerScreenPixel);
  }
  if (!f.name.empty()) q.setFamily(FromCp1252(f.name));
  if (f.pitch == 2) {
    q.setFixedPitch(true);
    q.setStyleHint(QFont::Monospace);
  } else if (f.pitch == 1) {
    q.setFixedPitch(false);
  }
  q.setBold(f.style & 1);
  q.setItalic(f.style & 2);
  q.setUnderline(f.style & 4);
  q.setStrikeOut(f.style & 8);
  return q;
}

// A platform colour value: 0x00bbggrr.
QColor ToQColor(uint32_t c) {
  return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

class QtPicture : public PrintPicture {
 public:
  explicit QtPicture(QImage image) : image_(std::move(image)) {}
  int32_t width() const override { return image_.width(); }
  int32_t height() const override { return image_.height(); }
  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

void Centred(QPainter* p, const QRect& r, const QString& text, int pixel_size, bool bold) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(pixel_size);
  f.setBold(bold);
  p->setFont(f);
  p->drawText(r, Qt::AlignCenter, text);
}

}  // namespace

QImage BuiltinPicture(int slot) {
  Point size = BuiltinPictureSize(slot);
  if (size.x <= 0) return {};
  QImage image(size.x, size.y, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, slot == 1 || slot == 4);
  const QRect all(0, 0, size.x, size.y);
  switch (slot) {
    case 0:  // the notice that the data processing was done with this program
      p.setPen(QPen(Qt::black, 2));
      p.drawRect(all.adjusted(1, 1, -2, -2));
      Centred(&p, QRect(0, 20, size.x, 40), "Databehandling med", 18, false);
      Centred(&p, QRect(0, 62, size.x, 50), "KundVX64", 34, true);
      Centred(&p, QRect(0, 118, size.x, 36), "kund- och fakturaregister .2024", 14, false);
      break;
    case 1:  // a card
      p.fillRect(all, QColor(240, 251, 255));
      p.setPen(QPen(QColor(20, 70, 140), 4));
      p.drawRect(all.adjusted(2, 2, -3, -3));
      p.setPen(QColor(20, 70, 140));
      Centred(&p, QRect(0, 40, size.x, 70), "KundVX64", 48, true);
      p.setPen(Qt::black);
      Centred(&p, QRect(0, 120, size.x, 40), "kund- och fakturaregister", 22, false);
      break;
    case 2:
      p.setPen(QPen(Qt::black, 2));
      p.drawRect(all.adjusted(1, 1, -2, -2));
      Centred(&p, all, "KundVX64", 44, true);
      break;
    case 3:  // a square with its two diagonals
      p.setPen(QPen(Qt::black, 1));
      p.drawRect(0, 0, size.x - 1, size.y - 1);
      p.drawLine(0, 0, size.x - 1, size.y - 1);
      p.drawLine(0, size.y - 1, size.x - 1, 0);
      break;
    case 4:
      p.setBrush(QColor(20, 70, 140));
      p.setPen(Qt::NoPen);
      p.drawEllipse(all.adjusted(4, 4, -4, -4));
      p.setPen(Qt::white);
      Centred(&p, all, "KV", 64, true);
      break;
  }
  p.end();
  if (slot == 0 || slot == 2 || slot == 3) return image.convertToFormat(QImage::Format_Mono);
  return image;
}

struct QtPrintCanvas::Job {
  std::unique_ptr<PrinterDocument> printer;
  std::unique_ptr<QPdfWriter> pdf;
  QPainter own_painter;
  QPainter* painter = &own_painter;
  QPaintDevice* device = nullptr;
  bool shared = false;  // drawn on the shared painter
};

// The Qt font of the canvas font and its metrics on the document's device
// (the screen without one), made once for each font and job: making them
// anew for every text took much of a job's time.
struct QtPrintCanvas::FontCache {
  FontCache(const QFont& f, QPaintDevice* device)
      : font(f), metrics(device != nullptr ? QFontMetrics(f, device) : QFontMetrics(f)) {}
  QFont font;
  QFontMetrics metrics;
  int job = 0;
};

QtPrintCanvas::QtPrintCanvas(framework::PrinterPlatform* printers,
                             PrinterDocumentOpener open_printer)
    : printers_(printers), open_printer_(std::move(open_printer)) {}

QtPrintCanvas::~QtPrintCanvas() {
  if (printing_) Abort();
}

framework::PrinterPlatform& QtPrintCanvas::printers() const {
  return printers_ != nullptr ? *printers_ : *framework::Settings().printer_platform();
}

int QtPrintCanvas::PrinterCount() {
  return static_cast<int>(printers().Printers().size());
}

void QtPrintCanvas::SelectPrinter(std::string_view device_name, const std::vector<uint8_t>& block) {
  using framework::SkrivarProfil;
  framework::PrinterSelection s;
  s.name = platform::Cp1252ToUtf8(device_name);
  if (block.size() >= SkrivarProfil::kDeviceModeSize) {
    s.orientation = int16_t(platform::LoadLe16(&block[SkrivarProfil::kDmOrientation]));
    s.paper = int16_t(platform::LoadLe16(&block[SkrivarProfil::kDmPaperSize]));
    s.dpi_x = int16_t(platform::LoadLe16(&block[SkrivarProfil::kDmDpiX]));
    s.dpi_y = int16_t(platform::LoadLe16(&block[SkrivarProfil::kDmDpiY]));
  }
  if (!printers().Select(s)) {
    // A printer that is not installed here (a settings file made on another
    // computer): the default printer takes the job, with the paper and
    // orientation of the profile and its own resolution.
    framework::PrinterSelection d = printers().DefaultSelection();
    if (s.orientation == framework::kPortrait || s.orientation == framework::kLandscape)
      d.orientation = s.orientation;
    if (s.paper > 0) d.paper = s.paper;
    printers().Select(d);
  }
  selection_ = printers().Selected();
}

void QtPrintCanvas::Reset() {
  font_ = {};
  pen_ = {};
  pen_width_ = 1;
}

void QtPrintCanvas::BeginDoc(std::string_view title) {
  if (printing_) Abort();
  ++job_serial_;
  job_ = std::make_unique<Job>();
  aborted_ = false;
  pdf_path_.clear();
  const std::string output_file = std::move(output_file_);
  const std::string document_name = std::move(document_name_);
  output_file_.clear();
  document_name_.clear();
  if (selection_.name.empty()) selection_ = printers().Selected();
  std::optional<framework::PrinterInfo> info = printers().FindPrinter(selection_.name);
  const int dpi = selection_.dpi_x > 0 ? selection_.dpi_x : 300;
  QPageSize page = selection_.paper > 0 ? QPageSize(QPageSize::id(int(selection_.paper)))
                                        : QPageSize(QPageSize::A4);
  if (!page.isValid()) page = QPageSize(QPageSize::A4);
  const QPageLayout::Orientation orientation = selection_.orientation == framework::kLandscape
                                                   ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait;
  const QString doc_name = FromCp1252(title);
  if (shared_painter_ != nullptr) {
    // Every document on the shared painter, each after the first on a page
    // of its own.
    if (shared_documents_++ > 0) shared_new_page_();
    job_->painter = shared_painter_;
    job_->shared = true;
    job_->device = shared_painter_->device();
    printing_ = true;
    return;
  }
  if (!output_file.empty() || !info || info->is_pdf || !open_printer_) {
    if (!output_file.empty())
      pdf_path_ = output_file;
    else if (!document_name.empty())
      pdf_path_ = printers().PdfDocumentPath(document_name);
    else
      pdf_path_ = printers().PdfOutputPath(title, common::NowText(common::kNowStamp));
    // Written under its temporary name, renamed when the document is whole
    // (core/platform/atomic_file.h); the first job in a folder removes what
    // a killed job left there.
    const std::string folder = platform::FolderOfPath(pdf_path_);
    if (swept_folders_.insert(folder).second) {
      platform::RemoveLeftoverTemporaries(platform::CurrentEnv(), folder);
    }
    job_->pdf = std::make_unique<QPdfWriter>(FromCp1252(platform::TemporaryPathFor(pdf_path_)));
    job_->pdf->setResolution(dpi);
    job_->pdf->setTitle(doc_name);
    job_->pdf->setCreator(QString::fromLatin1(framework::kApplicationName));
    job_->pdf->setPageLayout(QPageLayout(page, orientation, QMarginsF(0, 0, 0, 0)));
    job_->device = job_->pdf.get();
  } else {
    framework::PrinterSelection s = selection_;
    s.dpi_x = s.dpi_y = int16_t(dpi);
    job_->printer = open_printer_(s, doc_name);
    job_->device = job_->printer != nullptr ? job_->printer->device() : nullptr;
  }
  printing_ = true;
  // A device that cannot be opened leaves a job without a device: what is
  // drawn is lost, and the engine tells the user.
  if (job_->device == nullptr || !job_->painter->begin(job_->device)) job_->device = nullptr;
}

bool QtPrintCanvas::HasDevice() const {
  return job_ != nullptr && job_->device != nullptr && job_->painter->isActive();
}

void QtPrintCanvas::EndDoc() {
  ++job_serial_;
  bool whole = job_ != nullptr && job_->device != nullptr;
  if (job_ != nullptr && !job_->shared && job_->painter->isActive()) job_->painter->end();
  const bool to_pdf = job_ != nullptr && job_->pdf != nullptr;
  job_.reset();  // closes the PDF writer's file
  printing_ = false;
  if (to_pdf) {
    const std::string temp = platform::TemporaryPathFor(pdf_path_);
    platform::Env* env = platform::CurrentEnv();
    if (!whole) {
      env->DeleteFile(temp);
    } else if (platform::CommitTemporary(env, temp, pdf_path_) != 0) {
      whole = false;
      common::MyMsg().Assign(platform::Utf8ToCp1252("PDF-filen kunde inte skrivas: ") + pdf_path_);
    }
  }
  if (!pdf_path_.empty() && whole) {
    last_pdf_path_ = pdf_path_;
    common::MyMsg().Assign(PdfWrittenText(pdf_path_));
  }
}

void QtPrintCanvas::NewPage() {
  if (!HasDevice()) return;
  if (job_->shared)
    shared_new_page_();
  else if (job_->printer)
    job_->printer->NewPage();
  else
    job_->pdf->newPage();
}

void QtPrintCanvas::Abort() {
  ++job_serial_;
  if (job_ != nullptr) {
    if (job_->printer) job_->printer->Abort();
    if (!job_->shared && job_->painter->isActive()) job_->painter->end();
    job_.reset();
    // A cancelled PDF document leaves no file behind.
    if (!pdf_path_.empty())
      platform::CurrentEnv()->DeleteFile(platform::TemporaryPathFor(pdf_path_));
  }
  pdf_path_.clear();
  aborted_ = true;
  printing_ = false;
}

int32_t QtPrintCanvas::PageWidth() const {
  return job_ != nullptr && job_->device != nullptr ? job_->device->width() : 0;
}

int32_t QtPrintCanvas::PageHeight() const {
  return job_ != nullptr && job_->device != nullptr ? job_->device->height() : 0;
}

int32_t QtPrintCanvas::DotsPerInch() const {
  return job_ != nullptr && job_->device != nullptr ? job_->device->logicalDpiX() : 0;
}

int32_t QtPrintCanvas::DotsPerInchY() const {
  return job_ != nullptr && job_->device != nullptr ? job_->device->logicalDpiY() : 0;
}

void QtPrintCanvas::LineTo(int32_t x, int32_t y) {
  if (HasDevice()) {
    job_->painter->setPen(QPen(Qt::black, std::max(1, pen_width_), Qt::SolidLine, Qt::FlatCap));
    job_->painter->drawLine(pen_.x, pen_.y, x, y);
  }
  pen_ = {x, y};
}

void QtPrintCanvas::Rectangle(const Rect& r) {
  if (!HasDevice()) return;
  job_->painter->setPen(QPen(Qt::black, std::max(1, pen_width_)));
  job_->painter->setBrush(Qt::NoBrush);
  job_->painter->drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void QtPrintCanvas::FillRect(const Rect& r) {
  if (!HasDevice()) return;
  job_->painter->fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)),
                          Qt::black);
}

const QtPrintCanvas::FontCache& QtPrintCanvas::CurrentFont() {
  if (font_cache_ == nullptr || font_cache_->job != job_serial_) {
    font_cache_ = std::make_unique<FontCache>(ToQFont(font_), HasDevice() ? job_->device : nullptr);
    font_cache_->job = job_serial_;
  }
  return *font_cache_;
}

void QtPrintCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
  const FontCache& f = CurrentFont();
  const QString q = FromCp1252(text);
  const int32_t width = f.metrics.horizontalAdvance(q);
  if (HasDevice()) {
    job_->painter->setFont(f.font);
    job_->painter->setPen(ToQColor(font_.color));
    job_->painter->drawText(QPoint(x, y + f.metrics.ascent()), q);
  }
  pen_ = {x + width, y};
}

int32_t QtPrintCanvas::TextWidth(std::string_view text) {
  return CurrentFont().metrics.horizontalAdvance(FromCp1252(text));
}

void QtPrintCanvas::SetFont(const CanvasFont& font) {
  if (font == font_) return;
  font_ = font;
  font_cache_.reset();
}

bool QtPrintCanvas::GetTextMetrics(TextMetrics* m) {
  const QFontMetrics& fm = CurrentFont().metrics;
  m->height = fm.ascent() + fm.descent();
  m->descent = fm.descent();
  m->external_leading = std::max(0, fm.leading());
  m->ave_char_width = fm.averageCharWidth();
  return m->height > 0;
}

std::unique_ptr<PrintPicture> QtPrintCanvas::LoadPictureFile(std::string_view path) {
  // Qt reads the bitmap formats and JPEG alike, by the file's contents.
  QImage image(FromCp1252(path));
  if (image.isNull()) return nullptr;
  return std::make_unique<QtPicture>(std::move(image));
}

std::unique_ptr<PrintPicture> QtPrintCanvas::LoadBuiltinPicture(std::string_view name) {
  for (int i = 0; i < kBuiltinPictures; ++i)
    if (QString::fromStdString(BuiltinPictureName(i))
            .compare(FromCp1252(name), Qt::CaseInsensitive) == 0) {
      // Drawn once: every job's closing picture is the same image.
      static std::array<QImage, kBuiltinPictures> drawn;
      if (drawn[size_t(i)].isNull()) drawn[size_t(i)] = BuiltinPicture(i);
      return std::make_unique<QtPicture>(drawn[size_t(i)]);
    }
  return nullptr;
}

void QtPrintCanvas::StretchDraw(const Rect& r, const PrintPicture& picture) {
  if (!HasDevice()) return;
  job_->painter->drawImage(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)),
                           static_cast<const QtPicture&>(picture).image());
}

void QtPrintCanvas::ShareActivePainter(QPainter* painter, std::function<void()> new_page) {
  shared_painter_ = painter;
  shared_new_page_ = std::move(new_page);
  shared_documents_ = 0;
}

std::string PdfWrittenText(std::string_view path) {
  const std::string prefix = "PDF skriven: ";
  if (prefix.size() + path.size() <= MyMsgStrng::kCapacity) return prefix + std::string(path);
  const size_t slash = path.find_last_of('/');
  return common::Cut(
      prefix + std::string(path.substr(slash == std::string_view::npos ? 0 : slash + 1)),
      MyMsgStrng::kCapacity);
}

}  // namespace kv::printing
