-- Many clinics on one server: each clinic signs in with a database login of
-- its own, mapped to its clinic here; row-level security on every table with
-- a clinic id (applied by the installation tools, which know the role names)
-- lets it reach its own rows only. Sign-in, password change and sign-up run
-- through the narrow functions below, as the owner of the tables.

-- Which clinic a database login belongs to. Only the owner writes it; the
-- clinics never read it, they ask hs_clinic_shop().
CREATE TABLE hs_clinic_role (
    role_name TEXT NOT NULL PRIMARY KEY,
    shopId INTEGER NOT NULL REFERENCES shop (id)
);
CREATE INDEX ix_clinic_role_shop ON hs_clinic_role (shopId);

-- A visit number names one visit of its clinic.
DROP INDEX IF EXISTS ux_his_reg_a_outpatnum;
CREATE UNIQUE INDEX ux_his_reg_a_shop_outpatnum ON his_reg_a (shopId, outpatNum);
-- The next visit number of a patient: the highest clinicTimes in the clinic.
CREATE INDEX ix_his_reg_a_shop_pat_times ON his_reg_a (shopId, patId, clinicTimes);

-- The clinic of the signed-in database login; NULL for any other login.
CREATE FUNCTION hs_clinic_shop() RETURNS INTEGER
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
    SELECT shopId FROM hs_clinic_role WHERE role_name = session_user
$$;

-- Sign-in: the account with this login name in the caller's own clinic, with
-- its stored password value, for the program to check the typed password
-- against. No row: no such account in this clinic.
CREATE FUNCTION hs_sign_in(p_login TEXT)
    RETURNS TABLE (id INTEGER, shopId INTEGER, shopName TEXT, name TEXT, userid TEXT,
                   pwd TEXT, role TEXT, type INTEGER)
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
    SELECT u.id, u.shopId, u.shopName, u.name, u.userid, u.pwd, u.role, u.type
    FROM "user" u
    WHERE u.userid = p_login AND u.shopId = hs_clinic_shop()
    ORDER BY u.id
$$;

-- Password change: replaces the stored value only while it still equals
-- p_old_pwd (the value hs_sign_in returned, checked by the program against
-- the typed old password), in the caller's own clinic. True when changed.
CREATE FUNCTION hs_change_password(p_login TEXT, p_old_pwd TEXT, p_new_pwd TEXT)
    RETURNS BOOLEAN
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
BEGIN
    IF p_new_pwd IS NULL OR p_new_pwd = '' THEN
        RETURN FALSE;
    END IF;
    UPDATE "user" SET pwd = p_new_pwd
    WHERE userid = p_login AND pwd = p_old_pwd AND shopId = hs_clinic_shop();
    RETURN FOUND;
END
$$;

-- Sign-up of a new clinic: its row, its first account (type 1) and the
-- template clinic's acupuncture items and herbal pieces, all or nothing.
-- Returns the new clinic's id, or 0 when the login name is taken already
-- (by any clinic). The clinic's own database login is issued afterwards by
-- the operator (hengsu-admin clinic role).
CREATE FUNCTION hs_sign_up(p_shop_name TEXT, p_contact_name TEXT, p_tel TEXT,
                           p_address TEXT, p_login TEXT, p_pwd TEXT)
    RETURNS INTEGER
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER
    SET search_path = tcm, pg_temp
AS $$
DECLARE
    new_shop INTEGER;
BEGIN
    IF coalesce(p_shop_name, '') = '' OR coalesce(p_login, '') = ''
       OR coalesce(p_pwd, '') = '' THEN
        RETURN 0;
    END IF;
    -- Two sign-ups with one login name: the second waits, then sees it taken.
    PERFORM pg_advisory_xact_lock(hashtext('hs_sign_up:' || p_login));
    IF EXISTS (SELECT 1 FROM "user" WHERE userid = p_login) THEN
        RETURN 0;
    END IF;
    INSERT INTO shop (name, contactName, tel, address)
        VALUES (p_shop_name, p_contact_name, p_tel, p_address)
        RETURNING id INTO new_shop;
    INSERT INTO "user" (shopId, shopName, name, userid, pwd, address, type)
        VALUES (new_shop, p_shop_name, p_contact_name, p_login, p_pwd, p_address, 1);
    INSERT INTO ope_shop (shopId, OpeId, name, Pinyin, price, disPrice, disDt1, disDt2,
                          times, class, strLen)
        SELECT new_shop, OpeId, name, Pinyin, price, disPrice, disDt1, disDt2, times,
               class, strLen
        FROM ope_shop WHERE shopId = 1 AND class = '针灸';
    INSERT INTO herb_shop (shopId, type, Id, name, pinyin, price, Unit, dosage, useway,
                           spec, stock, classid, sbf, toxicity, taboo, bigUnit, supplier,
                           flag, strLen)
        SELECT new_shop, type, Id, name, pinyin, price, Unit, dosage, useway, spec, stock,
               classid, sbf, toxicity, taboo, bigUnit, supplier, flag, strLen
        FROM herb_shop WHERE shopId = 1 AND classid = 1;
    RETURN new_shop;
END
$$;

REVOKE ALL ON FUNCTION hs_clinic_shop() FROM PUBLIC;
REVOKE ALL ON FUNCTION hs_sign_in(TEXT) FROM PUBLIC;
REVOKE ALL ON FUNCTION hs_change_password(TEXT, TEXT, TEXT) FROM PUBLIC;
REVOKE ALL ON FUNCTION hs_sign_up(TEXT, TEXT, TEXT, TEXT, TEXT, TEXT) FROM PUBLIC;
