/*
 * Keeps copies of pictures by index and draws them, a missing or empty entry drawing nothing; a
 * helper moves a component's free notification from one list to another.
 */
#include "platform/forms/ImageList.h"

int TImageList::Add(const TBitmap &picture) {
    Put(Count(), picture);
    return Count() - 1;
}

void TImageList::Put(int index, const TBitmap &picture) {
    if (index < 0)
        return;
    // Slots skipped over stay null: Put at 3 on an empty list makes four entries, 0 to 2 null.
    if (index >= Count())
        images_.resize(index + 1);
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(picture);
    copy->Transparent = true;
    images_[index] = std::move(copy);
}

const TBitmap *TImageList::Image(int index) const {
    if (index < 0 || index >= Count() || !images_[index] || images_[index]->Empty())
        return nullptr;
    return images_[index].get();
}

void TImageList::Draw(TCanvas &canvas, int x, int y, int index) const {
    if (const TBitmap *picture = Image(index))
        canvas.Draw(x, y, *picture);
}

void platform::LinkImages(TComponent &self, TImageList *&link, TImageList *images) {
    // The old list must be dropped before the link is overwritten.
    if (link)
        self.RemoveFreeNotification(link);
    link = images;
    if (link)
        self.FreeNotification(link);
}
