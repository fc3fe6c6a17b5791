-- Sign-up of a new clinic, held to the rules of the sign-up window and to the
-- administrator's hourly limit.
--  * No lock that another login could take or hold (not even by calling this
--    function inside a transaction it keeps open): two sign-ups of the same
--    clinic or login name meet at the unique indexes, and the second gets the
--    answer of an existing clinic. Sign-ups at the same moment may pass the
--    hourly count together; the next ones see them.
--  * The values as the window takes them: clinic name 1 to 20 characters,
--    contact person 2 to 10, telephone 11 digits (it is the login name), an
--    address of at most 100, a stored password value of at most 200.
--  * At most hs_setting.signUpsPerHour new clinics in any hour.
--  * A clinic of this name and telephone signed up already and a login name
--    taken by another clinic get the same answer, so the sign-up tells
--    nobody which clinic exists.
-- The new clinic gets the template clinic's whole catalogue: herbal pieces,
-- patent medicines and consumables (every class) and every priced treatment,
-- without stock and supplier (the same copy as the program's own).
-- Returns the new clinic's id; -1 when the clinic or its login name exists;
-- 0 when a value breaks the rules; -2 when the hourly limit is reached.
-- Runs with search_path set to the schema.

CREATE TABLE hs_sign_up_log (
    shopId INTEGER NOT NULL PRIMARY KEY,
    signedUpAt TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE INDEX ix_sign_up_log_at ON hs_sign_up_log (signedUpAt);

DROP FUNCTION hs_sign_up(TEXT, TEXT, TEXT, TEXT, TEXT, TEXT);
CREATE FUNCTION hs_sign_up(p_shop_name TEXT, p_contact_name TEXT, p_tel TEXT,
                           p_address TEXT, p_login TEXT, p_pwd TEXT)
    RETURNS INTEGER
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
DECLARE
    new_shop INTEGER;
    per_hour INTEGER;
BEGIN
    IF length(coalesce(p_shop_name, '')) NOT BETWEEN 1 AND 20
       OR length(coalesce(p_contact_name, '')) NOT BETWEEN 2 AND 10
       OR coalesce(p_tel, '') !~ '^[0-9]{11}$'
       OR coalesce(p_login, '') !~ '^[0-9]{11}$'
       OR length(coalesce(p_address, '')) > 100
       OR length(coalesce(p_pwd, '')) NOT BETWEEN 1 AND 200 THEN
        RETURN 0;
    END IF;
    SELECT value INTO per_hour FROM hs_setting WHERE name = 'signUpsPerHour';
    IF (SELECT count(*) FROM hs_sign_up_log WHERE signedUpAt > now() - interval '1 hour')
       >= coalesce(per_hour, 10) THEN
        RETURN -2;
    END IF;
    IF EXISTS (SELECT 1 FROM shop WHERE name = p_shop_name AND tel = p_tel)
       OR EXISTS (SELECT 1 FROM "user" WHERE userid = p_login) THEN
        RETURN -1;
    END IF;
    INSERT INTO shop (name, contactName, tel, address)
        VALUES (p_shop_name, p_contact_name, p_tel, p_address)
        RETURNING id INTO new_shop;
    INSERT INTO "user" (shopId, shopName, name, userid, pwd, address, type)
        VALUES (new_shop, p_shop_name, p_contact_name, p_login, p_pwd, p_address, 1);
    INSERT INTO ope_shop (shopId, OpeId, name, Pinyin, price, disPrice, disDt1, disDt2,
                          times, class, useway, ids, strLen)
        SELECT new_shop, OpeId, name, Pinyin, price, disPrice, disDt1, disDt2, times,
               class, useway, ids, strLen
        FROM ope_shop WHERE shopId = 1 ORDER BY OpeId;
    INSERT INTO herb_shop (shopId, type, Id, name, pinyin, price, Unit, dosage, useway,
                           spec, stock, classid, sbf, toxicity, taboo, bigUnit, supplier,
                           flag, strLen, maxDosage)
        SELECT new_shop, type, Id, name, pinyin, price, Unit, dosage, useway, spec, 0,
               classid, sbf, toxicity, taboo, bigUnit, '', flag, strLen, maxDosage
        FROM herb_shop WHERE shopId = 1 ORDER BY Id;
    INSERT INTO hs_sign_up_log (shopId) VALUES (new_shop);
    RETURN new_shop;
EXCEPTION WHEN unique_violation THEN
    -- Signed up by another desk a moment ago (nothing of this one stays).
    RETURN -1;
END
$$;

REVOKE ALL ON FUNCTION hs_sign_up(TEXT, TEXT, TEXT, TEXT, TEXT, TEXT) FROM PUBLIC;
