#include "platform/forms/RichEdit.h"

void TRichEdit::SetText(std::string_view text)
{
    text_.assign(text);
    formats_.assign(text_.size(), Font);
    selStart_ = 0;
    selLength_ = 0;
}

void TRichEdit::SetSelStart(int start)
{
    selStart_ = start < 0 ? 0 : static_cast<size_t>(start);
    if (selStart_ > text_.size())
        selStart_ = text_.size();
    selLength_ = 0;
}

void TRichEdit::SetSelLength(int length)
{
    size_t rest = text_.size() - selStart_;
    selLength_ = length < 0 ? 0 : static_cast<size_t>(length);
    if (selLength_ > rest)
        selLength_ = rest;
}

const TRichAttributes &TRichEdit::AttributesAt(size_t position) const
{
    return position < formats_.size() ? formats_[position] : Font;
}

std::vector<TRichEdit::Run> TRichEdit::Runs() const
{
    std::vector<Run> runs;
    for (size_t i = 0; i < formats_.size(); ++i) {
        if (!runs.empty() && runs.back().Attributes == formats_[i])
            ++runs.back().Length;
        else
            runs.push_back(Run{i, 1, formats_[i]});
    }
    return runs;
}

template <typename F>
void TRichEdit::ChangeSelection(F change)
{
    for (size_t i = selStart_; i < selStart_ + selLength_ && i < formats_.size(); ++i)
        change(formats_[i]);
}

void TRichEdit::TSelAttributes::SetColor(uint32_t color)
{
    owner_.ChangeSelection([&](TRichAttributes &a) { a.Color = color; });
}

void TRichEdit::TSelAttributes::SetStyle(uint8_t style)
{
    owner_.ChangeSelection([&](TRichAttributes &a) { a.Style = style & 0x0F; });
}

void TRichEdit::TSelAttributes::SetName(std::string_view name)
{
    owner_.ChangeSelection([&](TRichAttributes &a) { a.Name.assign(name); });
}

void TRichEdit::TSelAttributes::SetSize(int size)
{
    owner_.ChangeSelection([&](TRichAttributes &a) { a.Size = size; });
}
