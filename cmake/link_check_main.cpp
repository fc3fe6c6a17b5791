// The program of a library's link check (cmake/HsHelpers.cmake): it only has
// to link.
int main()
{
    return 0;
}
