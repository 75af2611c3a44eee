#pragma once
#include <memory>
#include <vector>

#include "platform/forms/Component.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

// A numbered list of small pictures of one size, drawn by the tree and list views and the
// outbar header. Each picture is drawn without its transparent colour.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent *owner) : TComponent(owner) {}
    const char *ClassName() const override { return "TImageList"; }

    int Width = 16, Height = 16;
    int Count() const { return static_cast<int>(images_.size()); }
    // Appends a copy of the picture; its index.
    int Add(const TBitmap &picture);
    // Puts a copy at that index, the list growing with empty entries as needed.
    void Put(int index, const TBitmap &picture);
    void Clear() { images_.clear(); }
    // The picture at the index; null when there is none (an empty entry or out of range).
    const TBitmap *Image(int index) const;
    // Draws the picture with its top-left corner at (x, y); nothing for a missing one.
    void Draw(TCanvas &canvas, int x, int y, int index) const;

private:
    std::vector<std::unique_ptr<TBitmap>> images_;
};

namespace platform {
// A control's link to an image list, through which the control hears of the list's end:
// LinkImages replaces the link (null for none); ForgetImages clears it when the list goes.
void LinkImages(TComponent &self, TImageList *&link, TImageList *images);
inline void ForgetImages(TImageList *&link, const TComponent *gone) {
    if (gone == link)
        link = nullptr;
}
} // namespace platform
