/*
 * Maps a card's nation code to its short name. Codes 1 to 56 index the table at code minus one,
 * and 81, 97 and 98 have names of their own. Every other code, zero and negatives included, gives
 * an empty view.
 */
#include "identity/NationNames.h"

#include <array>

namespace tq {
namespace {

// Codes 1 to 56 in order.
constexpr std::array<std::wstring_view, 56> kNations = {
    L"汉",   L"蒙古", L"回",   L"藏",     L"维吾尔", L"苗",   L"彝",     L"壮",   L"布依",   L"朝鲜",
    L"满",   L"侗",   L"瑶",   L"白",     L"土家",   L"哈尼", L"哈萨克", L"傣",   L"黎",     L"傈僳",
    L"佤",   L"畲",   L"高山", L"拉祜",   L"水",     L"东乡", L"纳西",   L"景颇", L"柯尔克孜", L"土",
    L"达斡尔", L"仫佬", L"羌", L"布朗",   L"撒拉",   L"毛南", L"仡佬",   L"锡伯", L"阿昌",   L"普米",
    L"塔吉克", L"怒", L"乌孜别克", L"俄罗斯", L"鄂温克", L"德昂", L"保安", L"裕固", L"京",   L"塔塔尔",
    L"独龙", L"鄂伦春", L"赫哲", L"门巴", L"珞巴",   L"基诺",
};

}  // namespace

// The views refer to string literals, so they stay valid for the whole process.
std::wstring_view NationName(int code) {
  if (code >= 1 && code <= static_cast<int>(kNations.size())) return kNations[static_cast<size_t>(code - 1)];
  switch (code) {
    case 81: return L"穿青人";
    case 97: return L"其他";
    case 98: return L"外国血统中国籍人士";
    default: return {};
  }
}

}  // namespace tq
