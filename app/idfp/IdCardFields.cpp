/*
 * Turns one SDK ID record into display texts. The record's type picks a row of kKinds, each field
 * id in that row is read as text, and the validity dates are joined by ValidityPeriod. A field id
 * of 0 gives an empty string without asking the SDK. This is how a kind that lacks a field, such
 * as the second kind with no address, leaves that label blank.
 */
#include "app/idfp/IdCardFields.h"

namespace scanner {
namespace {

// Field ids of one kind of document; 0 where the kind has no such field.
struct CardKind {
  // Matched against the type the record reports; the first row also serves as the fallback.
  int32_t type;
  int32_t name, otherName, sex, nation, birth[3], number, address, office, validFrom[3], validTo[3];
  const char* numberCaption;
  const char* nationCaption;
};

constexpr CardKind kKinds[] = {
    {TQ_IDI_TYPE_IDCARD, TQ_IDI_NAME, 0, TQ_IDI_SEX, TQ_IDI_NATION,
     {TQ_IDI_BIRTH_YEAR, TQ_IDI_BIRTH_MONTH, TQ_IDI_BIRTH_DAY}, TQ_IDI_ID_NUMBER, TQ_IDI_ADDRESS, TQ_IDI_AUTHORITY,
     {TQ_IDI_VALID_FROM_YEAR, TQ_IDI_VALID_FROM_MONTH, TQ_IDI_VALID_FROM_DAY},
     {TQ_IDI_VALID_TO_YEAR, TQ_IDI_VALID_TO_MONTH, TQ_IDI_VALID_TO_DAY},
     "身份证号：", "民族："},
    // The Chinese name comes first when the card has one, the English name
    // after it; the nationality stands where a resident card has its nation.
    {TQ_IDI_TYPE_IDCARD2, TQ_IDI2_CHINESE_NAME, TQ_IDI2_ENGLISH_NAME, TQ_IDI2_SEX, TQ_IDI2_NATIONALITY,
     {TQ_IDI2_BIRTH_YEAR, TQ_IDI2_BIRTH_MONTH, TQ_IDI2_BIRTH_DAY}, TQ_IDI2_CARD_NUMBER, 0, TQ_IDI2_AUTHORITY_CODE,
     {TQ_IDI2_VALID_FROM_YEAR, TQ_IDI2_VALID_FROM_MONTH, TQ_IDI2_VALID_FROM_DAY},
     {TQ_IDI2_VALID_TO_YEAR, TQ_IDI2_VALID_TO_MONTH, TQ_IDI2_VALID_TO_DAY},
     "证件号码：", "国籍："},
    // A permit has no nation; its pass number takes that place.
    {TQ_IDI_TYPE_IDCARD3, TQ_IDI3_NAME, 0, TQ_IDI3_SEX, TQ_IDI3_PASS_NUMBER,
     {TQ_IDI3_BIRTH_YEAR, TQ_IDI3_BIRTH_MONTH, TQ_IDI3_BIRTH_DAY}, TQ_IDI3_ID_NUMBER, TQ_IDI3_ADDRESS,
     TQ_IDI3_AUTHORITY, {TQ_IDI3_VALID_FROM_YEAR, TQ_IDI3_VALID_FROM_MONTH, TQ_IDI3_VALID_FROM_DAY},
     {TQ_IDI3_VALID_TO_YEAR, TQ_IDI3_VALID_TO_MONTH, TQ_IDI3_VALID_TO_DAY},
     "身份证号：", "通行证号："},
};

const CardKind& KindOf(int32_t type) {
  for (const CardKind& kind : kKinds)
    if (kind.type == type) return kind;
  // A type that matches no row is read with the resident card's ids.
  return kKinds[0];
}

}  // namespace

QString ValidityPeriod(const QString (&from)[3], const QString (&to)[3]) {
  const QString start = from[0] + "." + from[1] + "." + from[2];
  // The long-term marker in the end year is checked first, so such a card never gets an end month
  // and day.
  if (to[0] == QStringLiteral("长期")) return start + "-" + to[0];
  // Only the two years decide emptiness; for example, from {"2015","03","01"} and to
  // {"2035","03","01"} the result is "2015.03.01-2035.03.01".
  if (from[0].isEmpty() && to[0].isEmpty()) return {};
  return start + "-" + to[0] + "." + to[1] + "." + to[2];
}

IdCardFields ReadIdCardFields(Sdk& sdk, IdInfo info) {
  int32_t type = 0;
  // The result is not checked. Whatever `type` holds afterwards goes through KindOf, which falls
  // back to the first row.
  sdk.GetIdInfoType(info, &type);
  const CardKind& kind = KindOf(type);
  const auto text = [&](int32_t field) -> QString {
    if (field == 0) return {};
    std::wstring value;
    sdk.GetIdInfoText(info, field, &value);
    return QString::fromStdWString(value);
  };

  IdCardFields fields;
  fields.name = text(kind.name);
  // A second name is appended after a space: "A" and "B" give "A B". With no first name, the
  // second one stands alone.
  if (const QString other = text(kind.otherName); !other.isEmpty())
    fields.name = fields.name.isEmpty() ? other : fields.name + " " + other;
  fields.sex = text(kind.sex);
  fields.nation = text(kind.nation);
  fields.birthYear = text(kind.birth[0]);
  fields.birthMonth = text(kind.birth[1]);
  fields.birthDay = text(kind.birth[2]);
  fields.number = text(kind.number);
  fields.address = text(kind.address);
  fields.office = text(kind.office);
  const QString from[3] = {text(kind.validFrom[0]), text(kind.validFrom[1]), text(kind.validFrom[2])};
  const QString to[3] = {text(kind.validTo[0]), text(kind.validTo[1]), text(kind.validTo[2])};
  fields.validDate = ValidityPeriod(from, to);
  // The captions come from the chosen row, so they change along with the kind of card shown.
  fields.numberCaption = kind.numberCaption;
  fields.nationCaption = kind.nationCaption;
  return fields;
}

}  // namespace scanner
