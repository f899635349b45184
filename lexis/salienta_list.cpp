#include "lexis/salienta_list.h"

namespace {
// A key-word row: this build does not know its stored form, so reading one fails.
class TSalientaEntry final : public TLXBaseListObject
{
public:
    using TLXBaseListObject::TLXBaseListObject;

    bool ReadFromStream(QIODevice &) override { return false; }
};
} // namespace

TSalientaList::TSalientaList(TLXBaseHolder *holder, TLXEldestSister *elder)
    : TLXYoungerSister(
          holder, elder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TSalientaEntry>(list, h);
          },
          CurrentSignature(2), lxlist::KeyWords, 0)
{
}
