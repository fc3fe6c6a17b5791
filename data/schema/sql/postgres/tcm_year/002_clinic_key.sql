-- A visit number names one visit of its clinic, as in the live table: the
-- archive is keyed by clinic and number, so one clinic's rows can never
-- stand in the way of (or give way for) another clinic's.

DROP INDEX ux_his_reg_a_outpatnum;
CREATE UNIQUE INDEX ux_his_reg_a_shop_outpatnum ON his_reg_a (shopId, outpatNum);
