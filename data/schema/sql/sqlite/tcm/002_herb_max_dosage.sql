-- The largest daily dose of a catalogue piece in its dosage unit (grams for herbal
-- pieces), where the Pharmacopoeia gives a range; empty for the others. The
-- prescription's safety check warns on a line whose dose exceeds it.
ALTER TABLE herb_shop ADD COLUMN maxDosage NUMERIC;
