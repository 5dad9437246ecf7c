// A print canvas that records what is drawn, with fonts of simple metrics: a
// font of s points (or of height s dots) is 4s high with descent s, external
// leading s/2 and characters 2s wide; the canvas default font is 10 points.
// And a report view that records the dialog and can press Cancel.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/printing/print_canvas.h"

namespace kv::test {

struct DrawOp {
  enum Kind { kText, kLine, kRect, kPicture, kNewPage, kEndDoc, kFill };
  explicit DrawOp(Kind k) : kind(k) {}
  Kind kind;
  int page = 1;
  printing::Rect r;  // text: left/top; line: from (left, top) to (right, bottom)
  std::string text;  // text; picture: its name
  printing::CanvasFont font;
  int pen_width = 0;
};

class RecordingPicture : public printing::PrintPicture {
 public:
  RecordingPicture(std::string name, int32_t w, int32_t h) : name_(std::move(name)), w_(w), h_(h) {}
  int32_t width() const override { return w_; }
  int32_t height() const override { return h_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int32_t w_, h_;
};

class RecordingCanvas : public printing::PrintCanvas {
 public:
  int printers = 1;
  int32_t page_width = 2000;
  int32_t page_height = 3000;
  // The device's resolution; 0: not known (the job goes by its profile).
  int32_t dots_per_inch = 0;
  bool has_device = true;
  std::vector<DrawOp> ops;
  std::string selected_device;
  std::vector<uint8_t> selected_block;
  std::string title;
  int begin_count = 0;
  bool metrics_fail = false;
  // Picture files a test offers: path -> size.
  std::map<std::string, printing::Point> picture_files;

  static int32_t Scale(const printing::CanvasFont& f) {
    if (f.height != 0) return std::abs(f.height);
    if (f.size == 0 && f.name.empty()) return 10;
    return f.size;
  }

  int PrinterCount() override { return printers; }
  void SelectPrinter(std::string_view device, const std::vector<uint8_t>& block) override {
    selected_device = std::string(device);
    selected_block = block;
  }
  void Reset() override {
    font_ = {};
    pen_width_ = 1;
  }
  void BeginDoc(std::string_view t) override {
    title = std::string(t);
    ++begin_count;
    printing_ = true;
    page_ = 1;
  }
  void EndDoc() override {
    Add(DrawOp(DrawOp::kEndDoc));
    printing_ = false;
  }
  void NewPage() override {
    ++page_;
    Add(DrawOp(DrawOp::kNewPage));
  }
  void Abort() override {
    aborted_ = true;
    printing_ = false;
  }
  bool Printing() const override { return printing_; }
  bool Aborted() const override { return aborted_; }
  bool HasDevice() const override { return has_device; }
  int32_t PageWidth() const override { return page_width; }
  int32_t PageHeight() const override { return page_height; }
  int32_t DotsPerInch() const override { return dots_per_inch; }

  void MoveTo(int32_t x, int32_t y) override { pen_ = {x, y}; }
  void LineTo(int32_t x, int32_t y) override {
    DrawOp op(DrawOp::kLine);
    op.r = {pen_.x, pen_.y, x, y};
    op.pen_width = pen_width_;
    Add(op);
    pen_ = {x, y};
  }
  printing::Point PenPos() const override { return pen_; }
  int32_t PenWidth() const override { return pen_width_; }
  void SetPenWidth(int32_t w) override { pen_width_ = w; }
  void SetPenBlack() override {}
  void Rectangle(const printing::Rect& r) override {
    DrawOp op(DrawOp::kRect);
    op.r = r;
    Add(op);
  }
  void FillRect(const printing::Rect& r) override {
    DrawOp op(DrawOp::kFill);
    op.r = r;
    Add(op);
  }
  void TextOut(int32_t x, int32_t y, std::string_view text) override {
    DrawOp op(DrawOp::kText);
    op.r = {x, y, x + TextWidth(text), y};
    op.text = std::string(text);
    op.font = font_;
    Add(op);
    pen_ = {op.r.right, y};
  }
  int32_t TextWidth(std::string_view text) override {
    return static_cast<int32_t>(text.size()) * 2 * Scale(font_);
  }
  printing::CanvasFont Font() const override { return font_; }
  void SetFont(const printing::CanvasFont& f) override { font_ = f; }
  bool GetTextMetrics(printing::TextMetrics* m) override {
    if (metrics_fail) return false;
    int32_t s = Scale(font_);
    *m = {4 * s, s, s / 2, 2 * s};
    return true;
  }
  std::unique_ptr<printing::PrintPicture> LoadPictureFile(std::string_view path) override {
    auto it = picture_files.find(std::string(path));
    if (it == picture_files.end()) return nullptr;
    return std::make_unique<RecordingPicture>(it->first, it->second.x, it->second.y);
  }
  std::unique_ptr<printing::PrintPicture> LoadBuiltinPicture(std::string_view name) override {
    for (int i = 0; i < printing::kBuiltinPictures; ++i)
      if (printing::BuiltinPictureName(i) == name) {
        printing::Point s = printing::BuiltinPictureSize(i);
        return std::make_unique<RecordingPicture>(std::string(name), s.x, s.y);
      }
    return nullptr;
  }
  void StretchDraw(const printing::Rect& r, const printing::PrintPicture& p) override {
    DrawOp op(DrawOp::kPicture);
    op.r = r;
    op.text = static_cast<const RecordingPicture&>(p).name();
    Add(op);
  }

  // The recorded operations of one kind.
  std::vector<DrawOp> Of(DrawOp::Kind kind) const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
      if (op.kind == kind) out.push_back(op);
    return out;
  }
  // The texts written, without the two spaces that open the document.
  std::vector<DrawOp> Texts() const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : Of(DrawOp::kText))
      if (op.text != "  ") out.push_back(op);
    return out;
  }
  const DrawOp* FindText(std::string_view prefix) const {
    for (const DrawOp& op : ops)
      if (op.kind == DrawOp::kText && op.text.starts_with(prefix)) return &op;
    return nullptr;
  }

 private:
  void Add(DrawOp op) {
    // An aborted job draws nothing: the engine must not get here.
    op.page = page_;
    if (aborted_) op.text = "AFTER ABORT:" + op.text;
    ops.push_back(op);
  }

  printing::CanvasFont font_;
  printing::Point pen_;
  int32_t pen_width_ = 1;
  bool printing_ = false;
  bool aborted_ = false;
  int page_ = 0;
};

class RecordingView : public printing::ReportView {
 public:
  void* opened_owner = nullptr;
  void* closed_owner = nullptr;
  int opens = 0, closes = 0, events = 0;
  std::string device_text, job_title, page_number, i_text, n_text;
  int percent = -1;
  std::map<int, std::string> status;
  // Runs at every processing of events (to press Cancel, for one).
  std::function<void(int events)> on_events;

  void Open(void* owner, std::string_view device) override {
    ++opens;
    opened_owner = owner;
    device_text = std::string(device);
  }
  void Close(void* owner) override {
    ++closes;
    closed_owner = owner;
  }
  void SetJobTitle(std::string_view t) override { job_title = std::string(t); }
  void SetPageNumber(std::string_view t) override { page_number = std::string(t); }
  void SetCounts(std::string_view i, std::string_view n) override {
    i_text = std::string(i);
    n_text = std::string(n);
  }
  void SetProgress(int p) override { percent = p; }
  void SetStatus(int line, std::string_view t) override { status[line] = std::string(t); }
  void ProcessEvents() override {
    ++events;
    if (on_events) on_events(events);
  }
};

}  // namespace kv::test
