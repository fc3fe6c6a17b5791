-- Accounts and catalogue keys.
-- A login name signs in to exactly one account, whatever the clinic: the
-- password change and the sign-in find the row by it. A clinic signs up once
-- with one name and telephone. An item id names one row of a clinic's
-- catalogue for good: prescriptions keep it, so it is never reused.
-- An existing database with duplicates stops this step; they must be
-- resolved by hand first (the error names the index).

DROP INDEX ix_user_userid;
CREATE UNIQUE INDEX ux_user_userid ON "user" (userid);

DROP INDEX ix_shop_name_tel;
CREATE UNIQUE INDEX ux_shop_name_tel ON shop (name, tel);

DROP INDEX ix_herb_shop_shop_id;
CREATE UNIQUE INDEX ux_herb_shop_shop_id ON herb_shop (shopId, Id);
