#pragma once
// What the ID card window shows of one card: the texts of its value labels
// and the captions that change with the kind of document. Each kind keeps its
// fields under ids of its own (resident card, foreigner's permanent
// residence card, residence permit), so the ids are chosen by the record's
// kind; a record of no known kind is read as a resident card.
#include <QString>

#include "app/sdk/Sdk.h"

namespace scanner {

struct IdCardFields {
  QString name, sex, nation, birthYear, birthMonth, birthDay, number, address, office, validDate;
  // Captions of the two labels whose meaning differs between the kinds.
  QString numberCaption, nationCaption;
};

// The fields of a record the SDK handed over (valid during the call).
IdCardFields ReadIdCardFields(Sdk& sdk, IdInfo info);

// "from-year.month.day-to-year.month.day", or "from-year.month.day-长期" for
// a card without end; empty when the card carries no dates at all.
QString ValidityPeriod(const QString (&from)[3], const QString (&to)[3]);

}  // namespace scanner
